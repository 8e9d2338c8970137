#pragma once

/// Asks the system to back the heap with huge pages (2 MB) where it can. The tables and nodes of
/// a large build are read all over its memory; with 4 KB pages most of those reads also miss the
/// processor's cache of page addresses. The first call makes the heap grow in large steps, so
/// that each new stretch is advised before most of it is first used; later calls do something
/// only when the heap has grown since (a call costs next to nothing otherwise). Safe from any
/// thread; does nothing where the system has no such advice.
void AdviseHugePagesForHeap();

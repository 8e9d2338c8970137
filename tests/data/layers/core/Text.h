#pragma once
// Includes a layer above its own: the check must refuse it.
#include "scanner/Tree.h"

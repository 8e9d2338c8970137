/*
 * Turns DOT text into picture bytes or node positions by running Graphviz inside the process. Both
 * entry points take the same path: hold the lock, fetch the shared context, let LaidOut parse and
 * lay out the graph, read the result, then free the layout before the graph closes. Failures
 * surface as TQmError. A build without QUILLMONT_GRAPHVIZ gets versions that throw, and
 * CanRenderDot tells a caller which build it has.
 */
#include "analysis/ScopeRender.h"

#include "core/Errors.h"

#ifdef QUILLMONT_GRAPHVIZ
#include <graphviz/gvc.h>

#include <memory>
#include <mutex>
#endif

#ifdef QUILLMONT_GRAPHVIZ

bool CanRenderDot() { return true; }

namespace {

/// One context for the process: Graphviz's text layout keeps fonts of the first context after
/// it is freed, so a second one reads freed memory. Graphviz keeps global state, so one thread
/// at a time uses it (the window lays out on a thread of its own while the command line draws).
GVC_t* Context()
{
    // The static is set once, so a null result is kept too: after one failed start each later call
    // throws.
    static GVC_t* const gvc = gvContext();
    if (!gvc)
        throw TQmError("Graphviz could not start");
    return gvc;
}

std::mutex& GraphvizLock()
{
    static std::mutex lock;
    return lock;
}

using TGraph = std::unique_ptr<Agraph_t, int (*)(Agraph_t*)>;

TGraph LaidOut(GVC_t* gvc, const std::string& dot, const char* engine)
{
    TGraph graph(agmemread(dot.c_str()), agclose);
    if (!graph)
        throw TQmError("Graphviz could not read the graph");
    if (gvLayout(gvc, graph.get(), engine) != 0)
        throw TQmError("Graphviz could not lay out the graph");
    return graph;
}

} // namespace

std::vector<double> DotNodeCentres(const std::string& dot, std::size_t count)
{
    // Declared before the graph and so destroyed after it: agclose still runs under the lock.
    std::lock_guard hold(GraphvizLock());
    GVC_t* gvc = Context();
    TGraph graph = LaidOut(gvc, dot, "dot");
    const double top = GD_bb(graph.get()).UR.y;
    std::vector<double> xy;
    xy.reserve(2 * count);
    std::string name;
    for (std::size_t i = 0; i < count; ++i) {
        name = "n" + std::to_string(i);
        // The final 0 makes agnode look the node up without creating it, so a missing name gives
        // null.
        Agnode_t* n = agnode(graph.get(), name.data(), 0);
        if (!n) {
            gvFreeLayout(gvc, graph.get());
            throw TQmError("Graphviz lost node " + name);
        }
        xy.push_back(ND_coord(n).x);
        // Graphviz's y grows upwards: with the top at 100, a centre at 82 becomes 18.
        xy.push_back(top - ND_coord(n).y);
    }
    gvFreeLayout(gvc, graph.get());
    return xy;
}

std::string RenderDot(const std::string& dot, std::string_view format, const char* engine)
{
    if (format != "svg" && format != "png")
        throw TQmError("Graphviz draws svg or png here, not " + std::string(format));
    std::lock_guard hold(GraphvizLock());
    GVC_t* gvc = Context();
    TGraph graph = LaidOut(gvc, dot, engine);
    char* data = nullptr;
    unsigned int length = 0;
    const std::string name(format);
    const int rendered = gvRenderData(gvc, graph.get(), name.c_str(), &data, &length);
    // Copied by length, since PNG bytes can hold zeros. The check of `rendered` waits until buffer
    // and layout are released, so the throw leaks neither.
    std::string out = rendered == 0 && data ? std::string(data, length) : std::string();
    if (data)
        gvFreeRenderData(data);
    gvFreeLayout(gvc, graph.get());
    if (rendered != 0)
        throw TQmError("Graphviz could not draw the graph as " + name);
    return out;
}

#else

bool CanRenderDot() { return false; }

std::string RenderDot(const std::string&, std::string_view format, const char*)
{
    throw TQmError("This build draws no " + std::string(format) + ": it was made without Graphviz's library");
}

std::vector<double> DotNodeCentres(const std::string&, std::size_t)
{
    throw TQmError("This build lays out no graph with Graphviz: it was made without Graphviz's library");
}

#endif

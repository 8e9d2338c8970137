#include "analysis/ScopeRender.h"

#include "core/Errors.h"

#ifdef QUILLMONT_GRAPHVIZ
#include <graphviz/gvc.h>

#include <memory>
#endif

#ifdef QUILLMONT_GRAPHVIZ

bool CanRenderDot() { return true; }

std::string RenderDot(const std::string& dot, std::string_view format)
{
    if (format != "svg" && format != "png")
        throw TQmError("Graphviz draws svg or png here, not " + std::string(format));
    // One context for the process: Graphviz's text layout keeps fonts of the first context
    // after it is freed, so a second one reads freed memory.
    static GVC_t* const gvc = gvContext();
    if (!gvc)
        throw TQmError("Graphviz could not start");
    std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(agmemread(dot.c_str()), agclose);
    if (!graph)
        throw TQmError("Graphviz could not read the graph");
    if (gvLayout(gvc, graph.get(), "dot") != 0)
        throw TQmError("Graphviz could not lay out the graph");
    char* data = nullptr;
    unsigned int length = 0;
    const std::string name(format);
    const int rendered = gvRenderData(gvc, graph.get(), name.c_str(), &data, &length);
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

std::string RenderDot(const std::string&, std::string_view format)
{
    throw TQmError("This build draws no " + std::string(format) + ": it was made without Graphviz's library");
}

#endif

#include "engine/playback/graph_registry.h"

#include <QDir>
#include <QFile>

#include <map>
#include <mutex>

#include <unistd.h>

namespace wendax {

std::uint32_t dwRotRegister = 0;

namespace {

struct RotTable {
    std::mutex mutex;
    std::map<std::uint32_t, QString> entries;
    std::uint32_t next = 1;
};

RotTable& rot()
{
    static RotTable t;
    return t;
}

} // namespace

// Writes the pipeline's graph as <name>.dot into GST_DEBUG_DUMP_DOT_DIR, read
// at each dump (GStreamer's own dump only sees the variable as it was at start).
void DumpGraph(GstElement* pipeline, const QString& name)
{
    const QString dir = qEnvironmentVariable("GST_DEBUG_DUMP_DOT_DIR");
    if (!pipeline || !GST_IS_BIN(pipeline) || dir.isEmpty())
        return;
    const GCharPtr dot(gst_debug_bin_to_dot_data(GST_BIN(pipeline), GST_DEBUG_GRAPH_SHOW_ALL));
    if (!dot)
        return;
    QFile f(QDir(dir).filePath(name + QStringLiteral(".dot")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(dot.get());
}

QString GraphName(const GstElement* graph)
{
    // The whole address: on a 64-bit system its low half alone may repeat.
    return QString::asprintf("FilterGraph %08llx pid %08x",
                             static_cast<unsigned long long>(reinterpret_cast<quintptr>(graph)), unsigned(::getpid()));
}

HRESULT AddGraphToRot(GstElement* graph, std::uint32_t* number)
{
    if (!graph || !number)
        return kE_POINTER;
    const QString name = GraphName(graph).left(128);
    {
        RotTable& t = rot();
        std::lock_guard lock(t.mutex);
        if (t.next == 0)
            t.next = 1;
        *number = t.next++;
        t.entries[*number] = name;
    }
    DumpGraph(graph, name);
    return kS_OK;
}

void RemoveGraphFromRot(std::uint32_t number)
{
    RotTable& t = rot();
    std::lock_guard lock(t.mutex);
    t.entries.erase(number);
}

QStringList RegisteredGraphNames()
{
    RotTable& t = rot();
    std::lock_guard lock(t.mutex);
    QStringList names;
    for (const auto& [number, name] : t.entries)
        names.append(name);
    return names;
}

} // namespace wendax

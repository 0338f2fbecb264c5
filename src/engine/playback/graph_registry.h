#pragma once
// The registry of pipelines open for inspection (the number a debugging
// tool finds a pipeline by) and the dumps of their graphs.

#include "engine/gst_support.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace wendax {

// Registration number of the pipeline last registered for inspection; 0 when none.
extern std::uint32_t dwRotRegister;

// "FilterGraph %08x pid %08x" with the pipeline's address and the process id.
QString GraphName(const GstElement* graph);

// Registers a pipeline for inspection under "FilterGraph %08x pid %08x" and
// dumps its graph under that name when GST_DEBUG_DUMP_DOT_DIR is set.
HRESULT AddGraphToRot(GstElement* graph, std::uint32_t* number);
void RemoveGraphFromRot(std::uint32_t number);
// Names of the registered pipelines (for inspection and tests).
QStringList RegisteredGraphNames();

// Writes the pipeline's graph as <name>.dot into GST_DEBUG_DUMP_DOT_DIR (read
// at each dump); nothing when the variable is not set.
void DumpGraph(GstElement* pipeline, const QString& name);

} // namespace wendax

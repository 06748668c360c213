/*
 * Holds the one process-wide abort flag that AbortRequested reads and SetAbortRequested writes.
 */
#include "stub/util/abort_request.h"

namespace {
bool g_abortRequested = false;
} // namespace

bool AbortRequested() {
    return g_abortRequested;
}

void SetAbortRequested(bool requested) {
    g_abortRequested = requested;
}

#include "PrerollWait.h"

namespace ferrule {

namespace {

// The longest wait at all, and how long the pipeline must stay without a running streaming
// task before it is given up: tasks hand work on to each other, never all pausing at once while
// something can still come.
constexpr gint64 kLimit = 30 * G_USEC_PER_SEC;
constexpr gint64 kIdleLimit = G_USEC_PER_SEC / 4;
constexpr GstClockTime kSlice = 50 * GST_MSECOND;

// Whether a pad of the element runs a streaming task.
bool RunsTask(GstElement* element) {
    bool running = false;
    GstIterator* it = gst_element_iterate_pads(element);
    GValue item = G_VALUE_INIT;
    for (bool more = true; more && !running;) {
        switch (gst_iterator_next(it, &item)) {
            case GST_ITERATOR_OK:
                running =
                    gst_pad_get_task_state(GST_PAD(g_value_get_object(&item))) == GST_TASK_STARTED;
                g_value_reset(&item);
                break;
            case GST_ITERATOR_RESYNC:
                gst_iterator_resync(it);
                break;
            default:
                more = false;
                break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return running;
}

// Whether any streaming task of the pipeline is running; true while the pipeline is changing.
bool AnyTaskRunning(GstElement* pipeline) {
    bool running = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    for (bool more = true; more && !running;) {
        switch (gst_iterator_next(it, &item)) {
            case GST_ITERATOR_OK:
                running = RunsTask(GST_ELEMENT(g_value_get_object(&item)));
                g_value_reset(&item);
                break;
            case GST_ITERATOR_RESYNC:
                running = true;  // elements are being added: work is going on
                break;
            default:
                more = false;
                break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return running;
}

}  // namespace

bool PrerollWait::Wait(GstElement* pipeline) {
    const gint64 start = g_get_monotonic_time();
    gint64 idleSince = 0;
    for (;;) {
        GstState state = GST_STATE_VOID_PENDING;
        const GstStateChangeReturn r = gst_element_get_state(pipeline, &state, nullptr, kSlice);
        if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL ||
            (r == GST_STATE_CHANGE_ASYNC && state == GST_STATE_PAUSED))
            return true;
        if (r == GST_STATE_CHANGE_FAILURE || error_)
            return false;
        const gint64 now = g_get_monotonic_time();
        if (now - start > kLimit)
            return false;
        if (AnyTaskRunning(pipeline))
            idleSince = 0;
        else if (idleSince == 0)
            idleSince = now;
        else if (now - idleSince > kIdleLimit)
            return false;  // nothing is working towards a preroll any more
    }
}

}  // namespace ferrule

#include "backends/LibraryLog.h"

#include <SDL.h>
#include <alsa/error.h>
#include <dlfcn.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace reelcast {

namespace {

std::atomic<bool> shown{false};
std::atomic<bool> routed{false};  // the handlers are in place
std::mutex outputLock;            // whole lines, whichever thread logs

// One line under the library's name; text may end in a line break or not.
void WriteLine(const char* library, const char* text) {
    std::lock_guard lock(outputLock);
    const size_t length = std::strlen(text);
    std::fprintf(stderr, "%s: %s%s", library, text,
                 length > 0 && text[length - 1] == '\n' ? "" : "\n");
}

void FfmpegLog(void* object, int level, const char* format, va_list args) {
    if (!shown || level > AV_LOG_INFO)
        return;
    char text[1024];
    static int atLineStart = 1;  // FFmpeg writes some lines in pieces; guarded by outputLock
    std::lock_guard lock(outputLock);
    const bool prefix = atLineStart;
    if (av_log_format_line2(object, level, format, args, text, sizeof text, &atLineStart) < 0)
        return;
    std::fprintf(stderr, "%s%s", prefix ? "ffmpeg: " : "", text);
}

void GstreamerLog(GstDebugCategory* category, GstDebugLevel level, const gchar*, const gchar*, gint,
                  GObject*, GstDebugMessage* message, gpointer) {
    if (!shown)
        return;
    const gchar* text = gst_debug_message_get(message);
    char line[1024];
    std::snprintf(line, sizeof line, "%s %s: %s", gst_debug_level_get_name(level),
                  gst_debug_category_get_name(category), text ? text : "");
    WriteLine("gstreamer", line);
}

void GlibLog(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    if (!shown)
        return;
    char line[1024];
    std::snprintf(line, sizeof line, "%s: %s", domain ? domain : "glib", message ? message : "");
    WriteLine("glib", line);
}

void SdlLog(void*, int, SDL_LogPriority, const char* message) {
    if (shown)
        WriteLine("sdl", message ? message : "");
}

void AlsaLog(const char* file, int line, const char* function, int, const char* format, ...) {
    if (!shown)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char where[1280];
    std::snprintf(where, sizeof where, "%s:%d (%s) %s", file ? file : "", line,
                  function ? function : "", text);
    WriteLine("alsa", where);
}

// Shown, GStreamer's warnings and errors are printed; it prints nothing by default. Before
// GStreamer starts this is where it starts from; a GST_DEBUG setting given then still holds.
void ShowGstreamerWarnings() {
    if (shown && gst_debug_get_default_threshold() < GST_LEVEL_WARNING)
        gst_debug_set_default_threshold(GST_LEVEL_WARNING);
}

}  // namespace

void RouteLibraryLogs(TLibraryLogs where) {
    shown = where == TLibraryLogs::StandardError;
    static const bool installed = [] {
        // GStreamer starts only when something decodes with it; its printer, taken out before
        // it starts, is never put back.
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(GstreamerLog, nullptr, nullptr);
        av_log_set_callback(FfmpegLog);
        g_log_set_default_handler(GlibLog, nullptr);
        snd_lib_error_set_handler(AlsaLog);
        // SVT-AV1 prints its settings to the standard error at every start and has no log
        // callback; its own variable, read when an encoder starts, keeps it to errors. A value
        // the user set holds. Set here, at start, before other threads read the environment.
        if (setenv("SVT_LOG", shown ? "2" : "1", 0) != 0)
            WriteLine("reelcast", "cannot quiet the AV1 encoder's log");
        routed = true;
        return true;
    }();
    (void)installed;
    ShowGstreamerWarnings();
}

bool LibraryLogsShown() {
    return shown;
}

void RouteGstreamerDecoderLogs() {
    if (!routed)
        return;  // the libraries' own printers stay
    static const bool loaded = [] {
        if (!gst_init_check(nullptr, nullptr, nullptr))
            return false;
        // Its FFmpeg plug-in takes FFmpeg's log over when it loads: loaded now, FFmpeg's lines
        // come back to ours.
        if (GstPlugin* libav = gst_plugin_load_by_name("libav"))
            gst_object_unref(libav);
        av_log_set_callback(FfmpegLog);
        return true;
    }();
    (void)loaded;
    ShowGstreamerWarnings();
}

void RouteSoundOutputLogs() {
    if (!routed)
        return;
    static const bool loaded = [] {
        // The library loaded now is the one the codec layer plays sound through: the same
        // name gives the same library, whose log goes to ours from here on.
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!sdl)
            return false;
        const auto setOutput = reinterpret_cast<decltype(&SDL_LogSetOutputFunction)>(
            dlsym(sdl, "SDL_LogSetOutputFunction"));
        if (setOutput)
            setOutput(SdlLog, nullptr);
        return true;  // kept loaded: the route lives in it
    }();
    (void)loaded;
}

}  // namespace reelcast

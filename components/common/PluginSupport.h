#pragma once

// What both encoder plug-ins share: a table of handles, text copies into caller buffers, and a
// running libquillon encoder with its settings.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "HandleTable.h"
#include "quillon/quillon.h"

namespace plugin {

// Caller text buffers hold kTextSize bytes; longer texts are cut.
inline constexpr int kTextSize = 1024;

inline int CopyText(char* buffer, const std::string& text) {
    if (!buffer)
        return 0;
    std::snprintf(buffer, kTextSize, "%s", text.c_str());
    return 1;
}

inline std::string TextOf(const char* s) {
    return s ? std::string(s) : std::string();
}

// True when a file can be created at path.
inline bool CanCreate(const std::string& path) {
    if (path.empty())
        return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return ::access(folder.c_str(), W_OK) == 0;
}

struct EncoderFree {
    void operator()(CodecEncoder* e) const { quillon_free_encoder(e); }
};
using EncoderPtr = std::unique_ptr<CodecEncoder, EncoderFree>;

// What goes into the output, gathered by the plug-in's setters and applied at the start.
struct Input {
    bool video = false, audio = false;
    int32_t width = 0, height = 0;
    double frameRate = 0;
    int32_t pixelFormat = 0;
    int32_t sampleRate = 0, channels = 0;
};

struct Tags {
    std::string title, author, rights, comment, extra;
};

inline bool SetTags(CodecEncoder* e, const Tags& t) {
    const std::pair<const char*, const std::string*> tags[] = {{"str_title", &t.title},
                                                               {"str_author", &t.author},
                                                               {"str_copyright", &t.rights},
                                                               {"str_comment", &t.comment}};
    for (const auto& [key, value] : tags)
        if (!value->empty() && e->ops->SetOption(e, key, value->c_str()) != 0)
            return false;
    return true;
}

inline bool SetOption(CodecEncoder* e, const char* key, const std::string& value) {
    return e->ops->SetOption(e, key, value.c_str()) == 0;
}

// What the plug-ins' ContinueEncoding answers.
enum Continuation : int32_t {
    kContinued = 1,    // going on into the new file
    kNotPossible = 0,  // nothing changed: end this encoder and begin a new one
    kEndFailed = -1,   // the file so far could not be completed
    kBeginFailed = -2  // the file so far is complete; the new one could not be begun
};

// Goes on from the running encoder's file into path; on a failure the encoder has ended.
inline int32_t ContinueEncoding(CodecEncoder* e, const char* path, bool& encoding,
                                std::string& current) {
    if (!e || !encoding || !path || !*path)
        return kNotPossible;
    switch (e->ops->ContinueInto(e, path)) {
        case 0:
            current = path;
            return kContinued;
        case 1:
            return kNotPossible;
        case 2:
            encoding = false;
            return kEndFailed;
        default:
            current = path;  // the reason belongs to the new file
            encoding = false;
            return kBeginFailed;
    }
}

// The file before the current one: 1 while it waits for its last sound or pictures, 0 when it
// is complete (or there is none), -1 when writing or completing it failed.
inline int32_t HoldsPreviousFile(CodecEncoder* e) {
    if (!e)
        return 0;
    switch (e->ops->HoldsPreviousFile(e)) {
        case 0:
            return 0;
        case 1:
            return 1;
        default:
            return -1;
    }
}

}  // namespace plugin

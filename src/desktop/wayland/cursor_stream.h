#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pelmorand {

// The ScreenCast stream of a portal session, read only for the pointer's position that each
// buffer carries as metadata (a pointer move alone produces a buffer without a new picture).
// PipeWire runs on its own thread; every report reaches the handlers on the thread that created
// the stream (the GUI thread), through Qt's queued calls.
class CursorStream {
public:
    struct Handlers {
        std::function<void(int32_t width, int32_t height)> size;  // the picture's size, once agreed
        std::function<void(int32_t x, int32_t y)> cursor;        // the pointer, in picture pixels
        std::function<void()> stopped;                            // the stream ended or failed
    };
    explicit CursorStream(Handlers handlers);
    ~CursorStream();
    CursorStream(const CursorStream&) = delete;
    CursorStream& operator=(const CursorStream&) = delete;

    // Connects to `node` through the PipeWire remote `fd` (taken over, closed in any case).
    // Returns false with `error` set when that fails at once.
    bool open(int fd, uint32_t node, std::string& error);

    struct Loop;  // the PipeWire side, used from its thread

private:
    void close();

    Handlers handlers_;
    QObject receiver_;  // queued reports die with it
    std::unique_ptr<Loop> loop_;
};

}  // namespace pelmorand

#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/wayland/latest_cursor.h"
#include "desktop/wayland/session_machine.h"

namespace pelmorand {

// The ScreenCast stream of a portal session, read only for the pointer's position that each
// buffer carries as metadata (a pointer move alone produces a buffer without a new picture).
// PipeWire runs on its own thread. The picture's size and the stream's end reach the handlers on
// the thread that created the stream (the GUI thread), through Qt's queued calls; the pointer's
// position waits on PipeWire's side until that thread asks for it (report_latest_cursor()), so a
// buffer wakes no thread but PipeWire's. Positions that come between two asks replace each other:
// only the latest one is reported.
class CursorStream final : public PointerStream {
public:
    explicit CursorStream(StreamReports reports);
    ~CursorStream() override;
    CursorStream(const CursorStream&) = delete;
    CursorStream& operator=(const CursorStream&) = delete;

    bool open(int fd, uint32_t node, std::string& error) override;
    void close() override;
    void report_latest_cursor() override;

    struct Loop;  // the PipeWire side, used from its thread

private:
    StreamReports handlers_;
    LatestCursor latest_cursor_;
    QObject receiver_;  // queued reports die with it
    std::unique_ptr<Loop> loop_;
};

}  // namespace pelmorand

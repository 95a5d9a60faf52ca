#include "app/win32/after_answer.h"

#include <windows.h>

#include <map>
#include <utility>

namespace pelmorand {
namespace {

// The actions waiting, by the id of the thread timer that carries each. A thread timer's message
// is dispatched by any message loop of the thread, a modal one's too.
std::map<UINT_PTR, std::function<void()>>& waiting_actions() {
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}

void CALLBACK run_waiting_action(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    auto node = waiting_actions().extract(timer);
    if (!node.empty() && node.mapped()) node.mapped()();
}

}  // namespace

void run_after_answer(std::function<void()> action) {
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 0, run_waiting_action);
    if (timer == 0) {
        action();
        return;
    }
    waiting_actions()[timer] = std::move(action);
}

}  // namespace pelmorand

// A run from the window is made on a worker thread while the window's own
// thread goes on handling events: the windows repaint, the progress window
// moves and its Cancel can be pressed however long the run takes.
#pragma once

#include <functional>

#include "dialogs.h"

namespace nuv {

// Makes `work` on a new thread and returns once it is done. Meanwhile the
// calling (window) thread handles its events, so anything the work passes to
// that thread with a queued call is delivered, in order, before this returns.
void RunOnWorkerThread(const std::function<void()>& work);

// The messages a run raises on the worker thread (the driver reader's
// missing-file box) are shown by the window thread's dialogs; the worker waits
// for the answer.
class WindowThreadDialogs : public Dialogs {
 public:
  explicit WindowThreadDialogs(Dialogs& windowDialogs) : d_(windowDialogs) {}
  Answer Message(const std::string& text, MsgType type, MsgButtons buttons) override;

 private:
  Dialogs& d_;
};

}  // namespace nuv

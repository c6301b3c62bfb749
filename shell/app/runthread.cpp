/*
 * Moves a run off the window's thread while an event loop keeps that thread responsive, and
 * carries exceptions and message boxes back across the thread boundary.
 */
#include "runthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace nuv {

namespace {

// As much stack as a program's main thread has.
constexpr uint kWorkerStack = 16u * 1024u * 1024u;

}  // namespace

void RunOnWorkerThread(const std::function<void()>& work) {
  std::exception_ptr failure;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      work();
    } catch (...) {
      // An exception may not leave the thread's function, so it is kept here and thrown again in
      // the caller after the thread has ended.
      failure = std::current_exception();
    }
  }));
  worker->setStackSize(kWorkerStack);
  QEventLoop loop;
  // Queued to this thread: delivered after everything the work posted here.
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);
  worker->start();
  loop.exec();
  worker->wait();
  if (failure) std::rethrow_exception(failure);
}

Answer WindowThreadDialogs::Message(const std::string& text, MsgType type, MsgButtons buttons) {
  QCoreApplication* app = QCoreApplication::instance();
  // On the window's own thread a blocking queued call would wait for itself for ever, so the box
  // is opened directly.
  if (!app || QThread::currentThread() == app->thread()) return d_.Message(text, type, buttons);
  Answer answer = Answer::Cancel;
  QMetaObject::invokeMethod(
      app, [&] { answer = d_.Message(text, type, buttons); }, Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace nuv

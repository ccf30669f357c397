/*
 * Moves frames over two pipe descriptors on an asio queue. Sending encodes a frame onto
 * `pending_`; a single write at a time swaps all of it into `writing_`, and each write's
 * completion starts the next while bytes remain, so frames leave in order. Running counts of bytes
 * sent and written let afterWritten hold callbacks until their bytes are gone; a write error or
 * closing releases them all. Reading loops on async_read_some, feeding the FrameReader and handing
 * each complete frame to `onFrame_` until end of file, an error or a bad frame calls `onEnd_`
 * once. Handlers hold shared_from_this, so the pipe must be owned by a shared_ptr before start or
 * send.
 */
#include "sim/playground/devices/frame_pipe.h"

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace pushwren::sim::playground {

// Both descriptors belong to the pipe from here on and close with it.
FramePipe::FramePipe(boost::asio::io_context& io, int readEnd, int writeEnd) : in_(io, readEnd), out_(io, writeEnd) {}

void FramePipe::start(std::function<void(Frame)> onFrame, std::function<void(const std::string&)> onEnd) {
  onFrame_ = std::move(onFrame);
  onEnd_ = std::move(onEnd);
  read();
}

void FramePipe::send(const Frame& frame) {
  // After closeWriting, close or a failed write, frames are dropped without a word.
  if (!out_.is_open() || closingWrite_) return;
  const auto bytes = encodeFrame(frame);
  // Counted at send time, so a later afterWritten's mark covers this frame.
  sent_ += bytes.size();
  pending_ += bytes;
  // A non-empty `writing_` means a write is in flight; its completion picks up what gathers in
  // `pending_`.
  if (writing_.empty()) write();
}

void FramePipe::afterWritten(std::function<void()> then) {
  // Posted even when nothing is outstanding, so `then` never runs inside this call.
  if (sent_ == written_ || !out_.is_open()) return boost::asio::post(out_.get_executor(), std::move(then));
  // The mark is the byte count sent so far: with 300 sent and 120 written, `then` runs once
  // written reaches 300.
  waiting_.emplace_back(sent_, std::move(then));
}

void FramePipe::wrote(std::size_t bytes) {
  written_ += bytes;
  // Marks are pushed in sending order and never decrease, so the first unreached mark ends the
  // loop.
  while (!waiting_.empty() && waiting_.front().first <= written_) {
    boost::asio::post(out_.get_executor(), std::move(waiting_.front().second));
    waiting_.pop_front();
  }
}

// Nothing more will be written: whoever waits goes on.
void FramePipe::releaseWaiting() {
  for (auto& [mark, then] : waiting_) boost::asio::post(out_.get_executor(), std::move(then));
  waiting_.clear();
}

void FramePipe::write() {
  // `writing_` is empty here, so the swap leaves `pending_` empty and the buffer under async_write
  // stays unchanged while new sends gather.
  writing_.swap(pending_);
  boost::asio::async_write(out_, boost::asio::buffer(writing_),
                           [self = shared_from_this()](boost::system::error_code ec, std::size_t size) {
                             self->writing_.clear();
                             if (ec) {
                               // A failed write drops what is queued and closes the written end,
                               // so closed() turns true and waiters go on.
                               self->pending_.clear();
                               boost::system::error_code ignored;
                               self->out_.close(ignored);
                               return self->releaseWaiting();
                             }
                             self->wrote(size);
                             if (!self->pending_.empty()) return self->write();
                             // A closeWriting that came during the write closes here, after the
                             // last bytes; wrote() has already released every waiter.
                             if (self->closingWrite_) {
                               boost::system::error_code ignored;
                               self->out_.close(ignored);
                             }
                           });
}

void FramePipe::closeWriting() {
  closingWrite_ = true;
  // With a write in flight, its completion closes the end instead.
  if (writing_.empty()) {
    boost::system::error_code ignored;
    out_.close(ignored);
    releaseWaiting();
  }
}

void FramePipe::close() {
  // Clearing the callbacks keeps frames already read from being delivered; closing `in_` aborts
  // the pending read.
  onFrame_ = nullptr;
  onEnd_ = nullptr;
  boost::system::error_code ignored;
  in_.close(ignored);
  out_.close(ignored);
  releaseWaiting();
}

void FramePipe::read() {
  in_.async_read_some(boost::asio::buffer(readBuffer_),
                      [self = shared_from_this()](boost::system::error_code ec, std::size_t size) {
                        // An aborted read comes from close(), after which nothing is heard.
                        if (ec == boost::asio::error::operation_aborted) return;
                        if (ec) return self->end(ec == boost::asio::error::eof ? std::string() : ec.message());
                        auto frames = self->reader_.feed(std::string_view(self->readBuffer_.data(), size));
                        // The reader yields no frames on malformed bytes; its error becomes the
                        // reason the read end ended.
                        if (!frames) return self->end(self->reader_.error());
                        for (auto& frame : *frames) {
                          // A frame handler may close the pipe mid-batch; then no more frames are
                          // delivered and no read is started.
                          if (!self->onFrame_) return;
                          self->onFrame_(std::move(frame));
                        }
                        self->read();
                      });
}

void FramePipe::end(const std::string& why) {
  // The exchange lets `onEnd_` run once, even if end is reached again.
  if (auto onEnd = std::exchange(onEnd_, nullptr)) onEnd(why);
}

}  // namespace pushwren::sim::playground

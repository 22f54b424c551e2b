/*
 * Compresses a part on a worker thread and writes the result to a file descriptor. push() swaps a
 * full buffer into pending_, work() swaps it on into taken_, compress() deflates it and writeOut()
 * puts the output in the file. The threads meet at mutex_ and changed_, which signals in both
 * directions; once the worker runs, the zlib stream, out_ and body_ are its own until it is
 * joined. finish() is called once, after the last push(), since it joins the thread.
 */
#include "report/spool_deflater.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <system_error>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"

namespace kex::report {

namespace {

constexpr std::size_t kOutputChunk = 256 * 1024;

// Raw deflate with zlib's largest window and memory level, as libzip
// deflates a zip entry.
int startDeflate(z_stream& z, int level) {
  // zlib reads the allocator fields during initialisation, so they must be null to select its
  // default ones.
  z = {};
  return deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
}

[[noreturn]] void cannotCompress(const std::filesystem::path& spool, const std::string& why) {
  throw Error(ErrorKind::kIo, "No se puede comprimir " + utf8ToLatin1(spool.string()) + ": " + why);
}

}  // namespace

SpoolDeflater::SpoolDeflater(int fd, std::filesystem::path spool, int level)
    : fd_(fd), spool_(std::move(spool)), z_(std::make_unique<z_stream>()), out_(kOutputChunk) {
  if (startDeflate(*z_, level) != Z_OK) cannotCompress(spool_, "no queda memoria");
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error& e) {  // no thread to be had
    // The destructor does not run for a constructor that throws, so the zlib state is released
    // here.
    deflateEnd(z_.get());
    cannotCompress(spool_, platform::msg::systemError(e.code().value()));
  } catch (...) {
    deflateEnd(z_.get());
    throw;
  }
}

// Without a finish() the worker is still joinable: stopping_ makes it leave at its next wait,
// dropping pending bytes.
SpoolDeflater::~SpoolDeflater() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  deflateEnd(z_.get());
}

void SpoolDeflater::throwIfFailed() {
  if (failure_) std::rethrow_exception(failure_);
}

void SpoolDeflater::push(std::string& bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !has_pending_ || failure_; });
  throwIfFailed();
  // The worker clears taken_ before swapping it in, so the caller gets back an empty string.
  pending_.swap(bytes);
  has_pending_ = true;
  lock.unlock();
  changed_.notify_all();
}

DeflatedBody SpoolDeflater::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  worker_.join();
  throwIfFailed();
  return body_;
}

void SpoolDeflater::work() {
  for (;;) {
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return has_pending_ || finishing_ || stopping_; });
      if (stopping_) return;
      if (has_pending_) {
        taken_.swap(pending_);
        has_pending_ = false;
      }
      // With finishing_ set, the buffer just taken is the last one. If finish() comes after that
      // buffer was taken, one more round runs with taken_ empty, just to end the stream.
      last = finishing_ && !has_pending_;
    }
    // Wakes a waiting push() before the compression starts, so the writer can hand over the next
    // buffer meanwhile.
    changed_.notify_all();
    try {
      compress(taken_, last);
    } catch (...) {  // kept for the writer: an exception leaving the thread would end the process
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    taken_.clear();
    if (last) return;
  }
}

void SpoolDeflater::compress(const std::string& bytes, bool last) {
  z_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z_->avail_in = static_cast<uInt>(bytes.size());
  body_.crc = static_cast<std::uint32_t>(
      crc32(body_.crc, reinterpret_cast<const Bytef*>(bytes.data()), z_->avail_in));
  body_.size += bytes.size();
  const int flush = last ? Z_FINISH : Z_NO_FLUSH;
  do {
    z_->next_out = out_.data();
    z_->avail_out = static_cast<uInt>(out_.size());
    // Z_BUF_ERROR is no failure here: when output exactly fills out_, the extra call may find
    // nothing left to do.
    if (deflate(z_.get(), flush) == Z_STREAM_ERROR) cannotCompress(spool_, "error de zlib");
    writeOut(out_.data(), out_.size() - z_->avail_out);
  } while (z_->avail_out == 0);
}

void SpoolDeflater::writeOut(const unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  // write() may take fewer bytes than asked, so the rest is offered again from where it stopped.
  while (done < size) {
    const ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(ErrorKind::kIo, "No se puede escribir " + utf8ToLatin1(spool_.string()) + ": " +
                                      platform::msg::systemError(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  body_.compressed_size += size;
}

std::string deflateHead(std::string_view head, int level, std::uint32_t& crc,
                        const std::filesystem::path& spool) {
  crc = 0;
  if (head.empty()) return {};
  z_stream z;
  if (startDeflate(z, level) != Z_OK) cannotCompress(spool, "no queda memoria");
  crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size())));
  // The extra 16 bytes leave room for the sync flush marker.
  std::string out(deflateBound(&z, static_cast<uLong>(head.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.data()));
  z.avail_in = static_cast<uInt>(head.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_SYNC_FLUSH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  // A full output buffer counts as failure, because the flush may then be incomplete.
  if (rc != Z_OK || z.avail_in != 0 || z.avail_out == 0) cannotCompress(spool, "error de zlib");
  return out;
}

}  // namespace kex::report

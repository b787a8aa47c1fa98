// Replacing a file in one step: the new contents go to a temporary file beside the old one,
// reach the disk, and are renamed over the old name, so a failure at any point leaves either
// the old file or the new one, never a mixture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"
#include "platform/dos_open_file.h"
#include "platform/host_files.h"

namespace pc {

namespace fs = std::filesystem;
using namespace dos_error;

namespace {
bool SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

class DosReplacement : public Dos::Replacement {
 public:
  DosReplacement(Dos& dos, uint16_t handle, uint64_t serial, fs::path temp, fs::path target)
      : dos_(dos),
        handle_(handle),
        serial_(serial),
        temp_(std::move(temp)),
        target_(std::move(target)) {}

  ~DosReplacement() override {
    if (committed_) return;
    CloseOurHandle();
    ::unlink(temp_.c_str());
  }

  uint16_t handle() const override { return handle_; }

  uint16_t Commit() override {
    if (committed_ || abandoned_) return kInvalidHandle;
    bool synced = false;
    if (Dos::OpenFile* file = OurFile()) {
      synced = ::fsync(file->fd) == 0;
      CloseOurHandle();
    } else {
      // The program closed the handle itself: the data is in the file, flush it from there.
      const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
      synced = fd >= 0 && ::fsync(fd) == 0;
      if (fd >= 0) ::close(fd);
    }
    if (!synced || ::rename(temp_.c_str(), target_.c_str()) != 0) {
      ::unlink(temp_.c_str());
      abandoned_ = true;
      return kWriteFault;
    }
    committed_ = true;
    SyncFolder(target_.parent_path());  // the rename itself reaches the disk
    return kNone;
  }

 private:
  Dos::OpenFile* OurFile() {
    Dos::OpenFile* file = dos_.FileOf(handle_);
    return file != nullptr && file->serial == serial_ ? file : nullptr;
  }
  void CloseOurHandle() {
    // After the flush, or when the temporary is thrown away: a close error changes nothing.
    if (OurFile() != nullptr) static_cast<void>(dos_.Close(handle_));
  }

  Dos& dos_;
  uint16_t handle_ = 0;
  uint64_t serial_ = 0;
  fs::path temp_;
  fs::path target_;
  bool committed_ = false;
  bool abandoned_ = false;
};

DosResult<std::unique_ptr<Dos::Replacement>> Dos::BeginReplace(const std::string& name) {
  const auto where = paths_.Resolve(name);
  if (!where || !where->parent_exists) return {kPathNotFound, nullptr};
  if (const uint16_t refused = WriteRefused(name, where->host)) return {refused, nullptr};
  // Through a symbolic link the file it leads to is replaced, in its own folder.
  std::error_code ec;
  const fs::path target = ReplacementTarget(where->host, ec);
  if (ec) return {kAccessDenied, nullptr};
  struct stat old {};
  const bool has_old = where->exists && ::stat(target.c_str(), &old) == 0;
  if (where->exists && (!has_old || !S_ISREG(old.st_mode))) return {kAccessDenied, nullptr};
  if (has_old && (old.st_mode & S_IWUSR) == 0) return {kAccessDenied, nullptr};  // read-only
  const ReplacementTemp temp = CreateReplacementTemp(target, 0666);
  if (temp.fd < 0) return {temp.error == ENOSPC ? kWriteFault : kAccessDenied, nullptr};
  // The new file keeps the old one's permissions.
  if (has_old) ::fchmod(temp.fd, old.st_mode & 07777);
  const DosResult<uint16_t> handle = AddHandle(temp.fd, OpenMode::ReadWrite, temp.path);
  if (!handle.ok()) {
    ::unlink(temp.path.c_str());
    return {handle.error, nullptr};
  }
  const uint64_t serial = handles_[handle.value]->serial;
  return {kNone, std::make_unique<DosReplacement>(*this, handle.value, serial, temp.path, target)};
}

uint16_t Dos::ReplaceFile(const std::string& name, std::span<const uint8_t> contents) {
  DosResult<std::unique_ptr<Replacement>> replacement = BeginReplace(name);
  if (!replacement.ok()) return replacement.error;
  size_t done = 0;
  while (done < contents.size()) {
    const auto chunk = static_cast<uint16_t>(std::min<size_t>(contents.size() - done, 0x8000));
    const DosResult<uint16_t> written =
        Write(replacement.value->handle(), contents.data() + done, chunk);
    if (!written.ok()) return written.error;  // the destructor removes the temporary
    done += chunk;
  }
  return replacement.value->Commit();
}

}  // namespace pc

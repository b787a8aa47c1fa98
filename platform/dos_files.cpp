// Files by handle: create, open, read, write, seek, close, delete, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>

#include "platform/dos.h"
#include "platform/dos_open_file.h"
#include "platform/host_files.h"
#include "platform/pc.h"

namespace pc {

namespace fs = std::filesystem;
using namespace dos_error;

namespace {
constexpr uint16_t kStdin = 0, kStdout = 1, kStderr = 2, kStdaux = 3, kStdprn = 4;
constexpr uint8_t kReadOnlyAttribute = 0x01;

uint16_t ErrorOf(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EEXIST:
      return kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EIO:
      return kWriteFault;
    default:
      return kAccessDenied;
  }
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// DOS's read-only attribute is the owner's write permission (not access(), which root passes).
bool IsReadOnly(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool Inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// A regular file only, never waited on; anything else is no DOS file.
DosResult<int> OpenRegular(const fs::path& host, int flags) {
  HostRead why = HostRead::kFailed;
  const int fd = OpenRegularFile(host, flags, &why);
  if (fd >= 0) return {kNone, fd};
  return {why == HostRead::kFailed || why == HostRead::kMissing ? ErrorOf(errno) : kAccessDenied,
          -1};
}
}  // namespace

uint16_t Dos::WriteRefused(const std::string& name, const fs::path& host) const {
  if (program_letter_ == 0) return kNone;
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(host, ec);
  const std::string absolute = paths_.Absolute(name);
  const bool on_program_drive = !absolute.empty() && absolute[0] == program_letter_;
  // A configured drive that maps the program's folder itself was chosen so; a link from another
  // drive into that folder was not.
  const bool linked_in = !ec && Inside(real, program_folder_) && !Inside(host, program_folder_);
  if (!on_program_drive && !linked_in) return kNone;
  // Key recordings are kept beside the program (its own name with .KYS, or a name typed there).
  std::string extension = real.extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return !ec && extension == ".KYS" ? kNone : kAccessDenied;
}

DosResult<uint16_t> Dos::AddHandle(int fd, OpenMode mode, const fs::path& host) {
  for (uint16_t h = 5; h < kMaxHandles; ++h) {
    if (handles_[h]) continue;
    auto file = std::make_unique<OpenFile>();
    file->fd = fd;
    file->mode = mode;
    file->host = host;
    file->serial = next_serial_++;
    handles_[h] = std::move(file);
    return {kNone, h};
  }
  ::close(fd);
  return {kTooManyOpenFiles, 0};
}

Dos::OpenFile* Dos::FileOf(uint16_t handle) {
  if (handle >= handles_.size()) return nullptr;
  return handles_[handle].get();
}

namespace {
// Creates (or truncates) the host file of a resolved DOS name. exclusive: create-new.
DosResult<int> CreateHost(const ResolvedPath& where, uint8_t attributes, bool exclusive) {
  if (where.exists) {
    if (exclusive) return {kFileExists, -1};
    if (IsDirectory(where.host) || IsReadOnly(where.host)) return {kAccessDenied, -1};
  }
  const DosResult<int> fd =
      OpenRegular(where.host, O_RDWR | O_CREAT | (exclusive ? O_EXCL : O_TRUNC));
  if (!fd.ok()) return fd;
  // A read-only file is still written through the handle that created it.
  if (attributes & kReadOnlyAttribute) ::fchmod(fd.value, 0444);
  return fd;
}
}  // namespace

DosResult<uint16_t> Dos::Create(const std::string& name, uint8_t attributes) {
  return CreateFile(name, attributes, false);
}

DosResult<uint16_t> Dos::CreateNew(const std::string& name, uint8_t attributes) {
  return CreateFile(name, attributes, true);
}

DosResult<uint16_t> Dos::CreateFile(const std::string& name, uint8_t attributes, bool exclusive) {
  const auto where = paths_.Resolve(name);
  if (!where || !where->parent_exists) return {kPathNotFound, 0};
  if (const uint16_t refused = WriteRefused(name, where->host)) return {refused, 0};
  const DosResult<int> fd = CreateHost(*where, attributes, exclusive);
  if (!fd.ok()) return {fd.error, 0};
  return AddHandle(fd.value, OpenMode::ReadWrite, where->host);
}

DosResult<uint16_t> Dos::Open(const std::string& name, OpenMode mode) {
  if (mode != OpenMode::Read && mode != OpenMode::Write && mode != OpenMode::ReadWrite) {
    return {kInvalidAccessCode, 0};
  }
  const auto where = paths_.Resolve(name);
  if (!where || !where->parent_exists) return {kPathNotFound, 0};
  if (!where->exists) return {kFileNotFound, 0};
  if (IsDirectory(where->host)) return {kAccessDenied, 0};
  if (mode != OpenMode::Read) {
    if (const uint16_t refused = WriteRefused(name, where->host)) return {refused, 0};
    // Checked here, not left to open(): a process running as root may write any file.
    if (IsReadOnly(where->host)) return {kAccessDenied, 0};
  }
  const int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  const DosResult<int> fd = OpenRegular(where->host, flags);
  if (!fd.ok()) return {fd.error, 0};
  return AddHandle(fd.value, mode, where->host);
}

uint16_t Dos::ReadConsole(uint8_t* buffer, uint16_t count) {
  // DOS reads a whole line from the keyboard, echoing it, and hands it out with CR LF.
  if (console_pending_.empty()) {
    std::string line;
    for (;;) {
      const uint8_t ch = static_cast<uint8_t>(machine_.keyboard().ReadKey() & 0xFF);
      if (ch == '\r') break;
      if (ch == 0x08) {
        if (!line.empty()) {
          line.pop_back();
          machine_.video().Teletype(0x08);
          machine_.video().Teletype(' ');
          machine_.video().Teletype(0x08);
        }
        continue;
      }
      if (ch == 0 || line.size() >= 127) continue;
      line += static_cast<char>(ch);
      machine_.video().Teletype(ch);
    }
    machine_.video().Teletype('\r');
    machine_.video().Teletype('\n');
    console_pending_ = line + "\r\n";
  }
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(count, console_pending_.size()));
  std::copy_n(console_pending_.begin(), n, buffer);
  console_pending_.erase(0, n);
  return n;
}

DosResult<uint16_t> Dos::Read(uint16_t handle, void* buffer, uint16_t count) {
  if (handle == kStdin) return {kNone, ReadConsole(static_cast<uint8_t*>(buffer), count)};
  if (handle < 5) return {kNone, 0};  // the other devices have nothing to read
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return {kInvalidHandle, 0};
  if (file->mode == OpenMode::Write) return {kAccessDenied, 0};
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(file->fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {kReadFault, 0};
    if (n == 0) break;  // end of file: a short count, no error
    done += static_cast<size_t>(n);
  }
  return {kNone, static_cast<uint16_t>(done)};
}

DosResult<uint16_t> Dos::Write(uint16_t handle, const void* data, uint16_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (handle == kStdout || handle == kStderr) {
    for (uint16_t i = 0; i < count; ++i) machine_.video().Teletype(bytes[i]);
    return {kNone, count};
  }
  if (handle == kStdprn) {
    for (uint16_t i = 0; i < count; ++i) machine_.printer().Print(bytes[i]);
    return {kNone, count};
  }
  if (handle == kStdin || handle == kStdaux) return {kNone, count};
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return {kInvalidHandle, 0};
  if (file->mode == OpenMode::Read) return {kAccessDenied, 0};
  if (count == 0) {
    // A write of nothing sets the end of the file at the position.
    const off_t at = ::lseek(file->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(file->fd, at) != 0) return {kWriteFault, 0};
    return {kNone, 0};
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(file->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk is reported as a failure, not as a short count a caller may overlook.
    if (n <= 0) return {kWriteFault, static_cast<uint16_t>(done)};
    done += static_cast<size_t>(n);
  }
  return {kNone, count};
}

uint16_t Dos::Close(uint16_t handle) {
  if (handle < 5) return kNone;
  if (FileOf(handle) == nullptr) return kInvalidHandle;
  handles_[handle].reset();
  return kNone;
}

DosResult<uint32_t> Dos::Seek(uint16_t handle, SeekOrigin origin, int32_t offset) {
  if (handle < 5) return {kNone, 0};
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return {kInvalidHandle, 0};
  int whence = SEEK_SET;
  switch (origin) {
    case SeekOrigin::Start:
      whence = SEEK_SET;
      break;
    case SeekOrigin::Current:
      whence = SEEK_CUR;
      break;
    case SeekOrigin::End:
      whence = SEEK_END;
      break;
    default:
      return {kInvalidFunction, 0};
  }
  // From the start the offset is an unsigned 32-bit position (CX:DX).
  const off_t delta = origin == SeekOrigin::Start
                          ? static_cast<off_t>(static_cast<uint32_t>(offset))
                          : static_cast<off_t>(offset);
  const off_t at = ::lseek(file->fd, delta, whence);
  if (at < 0) return {kSeekError, 0};
  return {kNone, static_cast<uint32_t>(at)};
}

DosResult<uint32_t> Dos::FileSize(uint16_t handle) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return {kInvalidHandle, 0};
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) return {kReadFault, 0};
  return {kNone, static_cast<uint32_t>(st.st_size)};
}

uint16_t Dos::Delete(const std::string& name) {
  const auto where = paths_.Resolve(name);
  if (!where || !where->parent_exists) return kPathNotFound;
  if (!where->exists) return kFileNotFound;
  if (const uint16_t refused = WriteRefused(name, where->host)) return refused;
  // DOS refuses to delete folders and read-only files through this call.
  if (IsDirectory(where->host) || IsReadOnly(where->host)) return kAccessDenied;
  if (::unlink(where->host.c_str()) != 0) return ErrorOf(errno);
  return kNone;
}

uint16_t Dos::Rename(const std::string& from, const std::string& to) {
  const auto source = paths_.Resolve(from);
  if (!source || !source->parent_exists) return kPathNotFound;
  if (!source->exists) return kFileNotFound;
  const std::string from_abs = paths_.Absolute(from);
  const std::string to_abs = paths_.Absolute(to);
  if (to_abs.empty()) return kPathNotFound;
  if (from_abs[0] != to_abs[0]) return kNotSameDevice;
  const auto target = paths_.Resolve(to);
  if (!target || !target->parent_exists) return kPathNotFound;
  if (const uint16_t refused = WriteRefused(from, source->host)) return refused;
  if (const uint16_t refused = WriteRefused(to, target->host)) return refused;
  // An existing target is refused, except the source itself under another case.
  std::error_code ec;
  if (target->exists && !fs::equivalent(source->host, target->host, ec)) return kAccessDenied;
  fs::path destination = target->host;
  if (target->exists)
    destination = target->host.parent_path() / to_abs.substr(to_abs.rfind('\\') + 1);
  if (::rename(source->host.c_str(), destination.c_str()) != 0) return ErrorOf(errno);
  return kNone;
}

bool Dos::Exists(const std::string& name) const {
  const auto where = paths_.Resolve(name);
  return where && where->exists;
}

}  // namespace pc

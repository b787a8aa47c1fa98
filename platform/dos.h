// DOS services (INT 21h) with DOS semantics and DOS error codes: files by handle, paths,
// version, environment, command line, program end, memory blocks, interrupt vectors and
// terminate-and-stay-resident. Program end does not exit the process: it throws ProgramExit,
// which unwinds to the program's entry point (see program.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace pc {

class Pc;

// The outcome of a DOS call: error 0 and a value, or a DOS error code.
template <class T>
struct [[nodiscard]] DosResult {
  uint16_t error = 0;
  T value{};
  bool ok() const { return error == 0; }
};

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class SeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };

struct ProgramInfo {
  std::string name = "PROGRAM.EXE";  // file name the program sees as its own
  std::filesystem::path folder;      // host folder it lies in (its drive letter's root)
  std::string command_tail;          // as in the PSP: text after the name, leading blank
  std::filesystem::path cwd;         // host folder it was started in
  std::map<std::string, std::string> environment;  // names upper case
};

class Dos {
 public:
  static constexpr int kMaxHandles = 20;  // 0-4 are the standard handles

  Dos(Pc& machine, uint8_t version_major, uint8_t version_minor, uint32_t conventional_bytes);
  ~Dos();

  // Path mapping: configured drives, the program's drive and the current directory.
  DosPaths& paths() { return paths_; }
  const DosPaths& paths() const { return paths_; }
  void SetProgram(const ProgramInfo& info);
  // The program's own path as a DOS path ("P:\ZAMPREP.EXE").
  const std::string& program_path() const { return program_path_; }
  // A file beside the program: its folder (up to the last "\\") and the name.
  std::string BesideProgram(const std::string& name) const;
  // The command tail (PSP offset 80h) and the words of it, split at blanks.
  const std::string& command_tail() const { return command_tail_; }
  std::vector<std::string> Arguments() const;
  std::optional<std::string> GetEnv(const std::string& name) const;  // case-insensitive name
  void SetEnv(const std::string& name, const std::string& value);

  // Function 30h.
  uint8_t version_major() const { return version_major_; }
  uint8_t version_minor() const { return version_minor_; }

  // Files by handle (3Ch create/truncate, 5Bh create new, 3Dh open, 3Fh read, 40h write,
  // 3Eh close, 42h seek, 41h delete, 56h rename). A write of 0 bytes truncates at the position.
  // Only regular files are DOS files: a named pipe or a device answers 05h and is never waited
  // on. The program's own drive is read-only (05h on create, write, rename and delete), but for
  // keys files (.KYS), and so is its folder reached through a link from another drive.
  DosResult<uint16_t> Create(const std::string& name, uint8_t attributes = 0);
  DosResult<uint16_t> CreateNew(const std::string& name, uint8_t attributes = 0);
  DosResult<uint16_t> Open(const std::string& name, OpenMode mode);
  DosResult<uint16_t> Read(uint16_t handle, void* buffer, uint16_t count);
  DosResult<uint16_t> Write(uint16_t handle, const void* data, uint16_t count);
  [[nodiscard]] uint16_t Close(uint16_t handle);
  DosResult<uint32_t> Seek(uint16_t handle, SeekOrigin origin, int32_t offset);
  [[nodiscard]] uint16_t Delete(const std::string& name);
  [[nodiscard]] uint16_t Rename(const std::string& from, const std::string& to);
  DosResult<uint32_t> FileSize(uint16_t handle);
  bool Exists(const std::string& name) const;

  // Replaces a file in one step: writes a temporary file beside it, flushes it to the disk and
  // renames it over the name (the existing entry that the case-insensitive lookup resolved, or a
  // new one). On any failure the old file is untouched and the temporary removed.
  [[nodiscard]] uint16_t ReplaceFile(const std::string& name, std::span<const uint8_t> contents);
  // The same, filled by a writer callback that writes through the returned handle;
  // the callback answers false (or a DOS error occurs) to abandon the replacement.
  class Replacement;
  DosResult<std::unique_ptr<Replacement>> BeginReplace(const std::string& name);

  // Memory blocks (48h allocate, 49h free, 4Ah resize) over the conventional memory. The
  // program's own block starts at its PSP segment and holds all free memory, as DOS gives
  // an EXE. A failed allocation answers 08h and the largest available block in paragraphs.
  DosResult<uint16_t> Allocate(uint16_t paragraphs);
  [[nodiscard]] uint16_t FreeBlock(uint16_t segment);
  DosResult<uint16_t> Resize(uint16_t segment, uint16_t paragraphs);
  uint8_t* BlockMemory(uint16_t segment);  // host memory of an allocated block; nullptr if none
  uint16_t psp_segment() const { return psp_segment_; }

  // Function 4Ch: ends the program with the code (throws ProgramExit).
  [[noreturn]] void Exit(uint8_t code);
  // Function 31h: ends the program and keeps it resident (throws ProgramResident).
  [[noreturn]] void StayResident(uint8_t code, uint16_t paragraphs);

  // Functions 2Ch and 2Ah are the clock's (pc.clock()); 25h/35h are pc.interrupts().

 private:
  friend class DosReplacement;
  struct OpenFile;
  // Takes an open host descriptor into the first free handle (5..19); error 4 when none is free
  // (the descriptor is closed then).
  DosResult<uint16_t> AddHandle(int fd, OpenMode mode, const std::filesystem::path& host);
  OpenFile* FileOf(uint16_t handle);
  DosResult<uint16_t> CreateFile(const std::string& name, uint8_t attributes, bool exclusive);
  // 05h when a write to the file that name resolves to (host) is refused, else 0.
  uint16_t WriteRefused(const std::string& name, const std::filesystem::path& host) const;
  // Reads a line from the keyboard for handle 0, echoing it, as DOS's cooked console does.
  uint16_t ReadConsole(uint8_t* buffer, uint16_t count);

  Pc& machine_;
  DosPaths paths_;
  uint8_t version_major_ = 6;
  uint8_t version_minor_ = 22;
  std::string program_path_;
  char program_letter_ = 0;               // the program's own drive; 0 when it has none
  std::filesystem::path program_folder_;  // its host folder, without links
  std::string command_tail_;
  std::map<std::string, std::string> env_;
  std::vector<std::unique_ptr<OpenFile>> handles_;
  // Conventional memory in paragraphs: segment -> (paragraphs, memory).
  uint32_t conventional_paragraphs_ = 0;
  uint16_t psp_segment_ = 0x0800;
  std::map<uint16_t, std::vector<uint8_t>> blocks_;
  std::map<uint16_t, uint16_t> block_sizes_;
  uint64_t next_serial_ = 1;     // tells a reused handle number from the file it had before
  std::string console_pending_;  // the rest of a console line not yet read
};

// A file being written to replace another in one step (see Dos::BeginReplace). It must not
// outlive the Dos that made it. Closing its handle before Commit is allowed: the data is kept.
class Dos::Replacement {
 public:
  virtual ~Replacement() = default;  // abandons (removes the temporary) unless committed
  virtual uint16_t handle() const = 0;
  // Flushes, closes and renames over the target; answers a DOS error code or 0.
  [[nodiscard]] virtual uint16_t Commit() = 0;
};

}  // namespace pc

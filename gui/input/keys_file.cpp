/*
 * Records and replays keys through one handle, g.keys.handle, where -1 means that no file is open.
 * Starting either mode closes the previous file first and sets the flags only once the new one is
 * open, so the modes exclude each other. Every DOS error except one from closing goes to Fail.
 */
#include "gui/input/keys_file.h"

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/resource/io_error.h"

namespace gui {

namespace {

constexpr std::string_view kWhat = "Keys file";

uint16_t Handle(Gui& g) { return static_cast<uint16_t>(g.keys.handle); }

// Callers use their results right after the check, so this must not return. The file is closed and
// both modes are off before the error is reported.
[[noreturn]] void Fail(Gui& g, FileOp op, uint16_t error) {
  const std::string name = g.keys.file_name.str();
  CloseKeysFile(g);
  g.keys.recording = g.keys.playback = false;
  FileIoError(g, kWhat, name, op, error);
}

}  // namespace

bool KeysFileAtEnd(Gui& g) {
  if (g.keys.handle < 0) return true;
  auto& dos = g.pc.dos();
  // Seeking by 0 from the current position only reports it. After three reads of a 3-byte file it
  // gives 3, which equals the size: the end.
  const auto at = dos.Seek(Handle(g), pc::SeekOrigin::Current, 0);
  if (!at.ok()) Fail(g, FileOp::kRead, at.error);
  const auto size = dos.FileSize(Handle(g));
  if (!size.ok()) Fail(g, FileOp::kRead, size.error);
  return at.value >= size.value;
}

uint8_t ReadKeysFile(Gui& g) {
  uint8_t ch = 0;
  const auto got = g.pc.dos().Read(Handle(g), &ch, 1);
  if (!got.ok()) Fail(g, FileOp::kRead, got.error);
  if (got.value != 1) Fail(g, FileOp::kRead, pc::dos_error::kReadFault);
  return ch;
}

void RewindKeysFile(Gui& g) {
  const auto at = g.pc.dos().Seek(Handle(g), pc::SeekOrigin::Start, 0);
  if (!at.ok()) Fail(g, FileOp::kRead, at.error);
}

void WriteKeysFile(Gui& g, uint8_t ch) {
  if (g.keys.handle < 0) return;
  const auto put = g.pc.dos().Write(Handle(g), &ch, 1);
  if (!put.ok()) Fail(g, FileOp::kWrite, put.error);
  // DOS reports a full disk as a successful write of fewer bytes, so the count is checked as well.
  if (put.value != 1) Fail(g, FileOp::kWrite, pc::dos_error::kWriteFault);
}

void CloseKeysFile(Gui& g) {
  // Every key was written as it came (WriteKeysFile stops at a failed write); closing the
  // emulated DOS handle releases it and has no buffered data left to lose.
  if (g.keys.handle >= 0) static_cast<void>(g.pc.dos().Close(Handle(g)));
  // With the handle at -1 a second close does nothing, so Fail and the start functions can call
  // this at any time.
  g.keys.handle = -1;
}

void StartRecording(Gui& g) {
  CloseKeysFile(g);
  const auto made = g.pc.dos().Create(g.keys.file_name.str());
  if (!made.ok()) Fail(g, FileOp::kCreate, made.error);
  g.keys.handle = made.value;
  g.keys.playback = false;
  g.keys.recording = true;
}

void StartPlayback(Gui& g) {
  CloseKeysFile(g);
  const auto opened = g.pc.dos().Open(g.keys.file_name.str(), pc::OpenMode::Read);
  if (!opened.ok()) Fail(g, FileOp::kOpen, opened.error);
  g.keys.handle = opened.value;
  g.keys.recording = false;
  g.keys.playback = true;
}

void StopRecordingAndPlayback(Gui& g) {
  CloseKeysFile(g);
  g.keys.recording = g.keys.playback = false;
}

}  // namespace gui

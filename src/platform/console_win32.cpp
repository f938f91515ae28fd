// The console on Windows. Whether standard output is a console is decided
// once: only then is the screen cleared, a tone sounded and the output code
// page set to UTF-8, so that redirected output is plain text.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <cstdlib>

#include "platform/console_stdio.h"

namespace tarvolin {
namespace {

/// Beep's lowest frequency in hertz.
constexpr DWORD LowestBeepHz = 37;

/// Sets up the standard streams and tells whether standard output is a
/// console.
bool prepareStreams() {
  // Binary mode: the C runtime's text mode would turn the CR LF that the
  // program writes into CR CR LF.
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) return false;
  // The program's text is UTF-8: file names reach it that way. The code
  // page belongs to the console, which outlives the program: the old one
  // is put back when the program ends normally.
  static const UINT previousCodePage = GetConsoleOutputCP();
  if (SetConsoleOutputCP(CP_UTF8) != 0 && previousCodePage != 0) {
    (void)std::atexit([] { (void)SetConsoleOutputCP(previousCodePage); });
  }
  return true;
}

}  // namespace

StdioConsole::StdioConsole() : terminal_(prepareStreams()), smartTerminal_(terminal_) {}

void StdioConsole::clear() {
  if (!smartTerminal_) return;
  // The console's own calls rather than control sequences, which a console
  // understands only from Windows 10 on and only when asked to.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out, &info) == 0) return;
  const COORD home{0, 0};
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  (void)FillConsoleOutputCharacterW(out, L' ', cells, home, &done);
  (void)FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done);
  (void)SetConsoleCursorPosition(out, home);
}

void StdioConsole::tone(int hz, int ms) {
  if (ms < 0) ms = 0;
  const ULONGLONG start = GetTickCount64();
  if (terminal_) {
    (void)Beep(hz < static_cast<int>(LowestBeepHz) ? LowestBeepHz : static_cast<DWORD>(hz),
               static_cast<DWORD>(ms));
  }
  // Beep returns at once where there is no sound device; the run waits for
  // the tone's length either way.
  const ULONGLONG elapsed = GetTickCount64() - start;
  if (elapsed < static_cast<ULONGLONG>(ms)) Sleep(static_cast<DWORD>(ms - elapsed));
}

void StdioConsole::pause(int ms) {
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

std::string_view StdioConsole::textLineEnd() const { return "\r\n"; }

}  // namespace tarvolin

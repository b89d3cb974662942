#include "link/win32/win32_serial_device.h"

#include <windows.h>

#include "link/win32/win32_failure.h"

namespace ccu {
namespace {

HANDLE H(void* handle) { return static_cast<HANDLE>(handle); }

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t* wide, int length) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), n, nullptr, nullptr);
  return out;
}

bool Configure(HANDLE h) {
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  if (!GetCommState(h, &dcb)) return false;
  dcb.BaudRate = CBR_38400;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;  // a 0x00 is data
  // With it, a line error would stop every read and write until the error is cleared.
  dcb.fAbortOnError = FALSE;
  if (!SetCommState(h, &dcb)) return false;

  // Reads return at once with what is there; writes give up after a bounded time.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = Win32SerialDevice::kWriteTimeoutMs;
  return SetCommTimeouts(h, &timeouts) != 0;
}

}  // namespace

std::string Win32ErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  constexpr DWORD kFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageW(kFlags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || !text) return {};
  int length = static_cast<int>(n);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
    --length;
  }
  std::string words = Narrow(text, length);
  LocalFree(text);
  return words;
}

std::wstring Win32DevicePath(const std::string& name) {
  if (name.starts_with("\\\\")) return Widen(name);
  return L"\\\\.\\" + Widen(name);
}

Win32SerialDevice::~Win32SerialDevice() { Close(); }

bool Win32SerialDevice::Open(const std::string& name) {
  Close();
  failure_ = {};
  if (name.empty()) {
    failure_ = {PortFailureKind::NoName, 0, "", ""};
    return false;
  }
  const std::wstring path = Win32DevicePath(name);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    failure_ = Win32PortFailure(code, Win32ErrorText(code), name);
    return false;
  }
  // A driver that will not size its queues still works with its own.
  SetupComm(h, kInputQueueSize, kInputQueueSize);
  if (!Configure(h)) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    failure_ = {PortFailureKind::BadSettings, static_cast<long>(code), Win32ErrorText(code), name};
    return false;
  }
  // Bytes left from before the open are nobody's reply.
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
  DWORD errors = 0;
  ClearCommError(h, &errors, nullptr);
  handle_ = h;
  name_ = name;
  return true;
}

void Win32SerialDevice::Close() {
  if (!handle_) return;
  CloseHandle(H(handle_));
  handle_ = nullptr;
}

long Win32SerialDevice::BytesWaiting() {
  if (!handle_) return -1;
  DWORD errors = 0;
  COMSTAT stat{};
  // Also clears a line error (framing, overrun); the frame it spoiled fails its checksum or its
  // length and is dropped by the receiver.
  if (!ClearCommError(H(handle_), &errors, &stat)) {
    Lost();
    return -1;
  }
  return static_cast<long>(stat.cbInQue);
}

long Win32SerialDevice::Read(std::uint8_t* buf, long n) {
  if (!handle_ || n <= 0) return -1;
  DWORD got = 0;
  if (!ReadFile(H(handle_), buf, static_cast<DWORD>(n), &got, nullptr)) return -1;
  return static_cast<long>(got);
}

void Win32SerialDevice::Write(const std::uint8_t* data, long n) {
  if (!handle_ || n <= 0) return;
  DWORD written = 0;
  if (WriteFile(H(handle_), data, static_cast<DWORD>(n), &written, nullptr)) return;
  // A failed write on a vanished device: the handle is dead, as the next poll would find.
  DWORD errors = 0;
  if (!ClearCommError(H(handle_), &errors, nullptr)) Lost();
}

void Win32SerialDevice::Lost() {
  const DWORD code = GetLastError();
  Close();
  failure_ = {PortFailureKind::Dropped, static_cast<long>(code), Win32ErrorText(code), name_};
}

void Win32SerialDevice::DiscardInput() {
  if (handle_) PurgeComm(H(handle_), PURGE_RXCLEAR | PURGE_RXABORT);
}

std::vector<std::string> SerialPortsInKey(void* root, const std::wstring& subKey) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(static_cast<HKEY>(root), subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return names;
  for (DWORD index = 0;; ++index) {
    wchar_t valueName[256];
    DWORD valueNameLength = 256;
    wchar_t data[256];
    DWORD dataBytes = sizeof(data);
    DWORD type = 0;
    const LONG result = RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;  // too long for a port name, or not one
    int length = static_cast<int>(dataBytes / sizeof(wchar_t));
    while (length > 0 && data[length - 1] == L'\0') --length;  // stored with or without its end mark
    if (length > 0) names.push_back(Narrow(data, length));
  }
  RegCloseKey(key);
  return names;
}

std::vector<std::string> Win32SerialPorts() {
  return SerialPortsInKey(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
}

}  // namespace ccu

/*
 * Turns the outcome of an operation into a reason, a hint and the system's own words, in Chinese
 * or English, and lays them out as the lines of a box's detail. CauseOf picks ids from the
 * outcome's kind, Words looks each id up in one constant text table and fills its placeholders,
 * and CauseDetail joins the finished strings. What depends on the machine comes in as HostFacts,
 * so the choice of a hint follows from the arguments. No state changes between calls. Within a
 * cause the order matters: the system text is set before English words are added, and the chunk is
 * appended last.
 */
#include "ops/cause.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "config/file_names.h"
#include "config/platform/file_replace.h"
#include "config/platform/system_error.h"
#include "link/network_port.h"
#include "ops/notices.h"
#include "ops/placeholders.h"

namespace ccu {

namespace {

// Every reason and hint, keyed by id; the rows are in the order of the ids (checked below).
enum class T : std::uint8_t {
  // The lines of a box's detail.
  PortLine,
  FileLine,
  ReasonLine,
  // Wraps a finished reason together with the system's words in brackets. ReasonLine uses it for
  // text the system supplied, AddEnglishSystemWords for words looked up from the error code.
  SystemWords,
  // Extends a reason that is already worded, whereas InterruptedAt is a whole reason by itself.
  StoppedAt,
  ReadFailed,
  // Names the size limit as well as the size. FileTooLarge gives the size alone and is what
  // CauseOf uses.
  ReadTooLarge,
  InterruptedAt,
  // One word per kind of port failure.
  PortNoName,
  PortNotFound,
  PortPermission,
  PortBusy,
  PortRefused,
  PortTimedOut,
  PortDropped,
  PortBadSettings,
  PortOther,
  // One word per kind of file failure.
  FileNotFound,
  FilePermission,
  FileIsFolder,
  FileTooLarge,
  FileReservedName,
  FileBadName,
  FileNoSpace,
  FileTooManyOpen,
  FileLocked,
  FileBadContent,
  FileOther,
  // The other endings.
  NoAnswer,
  BadReply,
  PortNotOpen,
  NoImage,
  BadImage,
  BadCodeText,
  EndedEarly,
  Interrupted,
  Differs,
  // What was wrong with a bad reply.
  FaultChunkReplySize,
  FaultChunkChecksum,
  FaultWriteReplySize,
  FaultWriteStatus,
  FaultLastIndex,
  FaultMissingChunk,
  // Hints for a port.
  HintNoName,
  HintNotFound,
  HintNotFoundWindows,
  // Stands for NotFound on a network port, where the missing thing is a host and not a device.
  HintHostNotFound,
  HintPermission,
  // The three hints from here name the device, its group, its mode and the user, so they need a
  // known PortAccess with a group. HintPermission is the general text for when that is lacking.
  HintPermissionJoin,
  HintPermissionLogIn,
  HintPermissionMode,
  HintPermissionWindows,
  HintNetworkPermission,
  HintBusy,
  HintBusyWindows,
  HintNetworkBusy,
  HintRefused,
  HintTimedOut,
  HintDropped,
  HintNetworkDropped,
  HintBadSettings,
  HintNetworkBadSettings,
  HintPortOther,
  HintNetworkOther,
  // Hints for a file.
  HintFileNotFound,
  HintFolderNotFound,
  HintFileReadPermission,
  HintFileWritePermission,
  HintFileWritePermissionWindows,
  HintFileIsFolder,
  HintFileTooLarge,
  HintFileReservedName,
  HintFileBadName,
  HintFileNoSpace,
  HintFileTooManyOpen,
  HintFileLocked,
  HintFileBadContent,
  // Stands for BadContent on a write, where the text to be saved is at fault. HintFileBadContent
  // covers the same kind on a read.
  HintFileBadValue,
  HintFileOther,
  // Hints for the other endings.
  HintNoAnswer,
  HintBadReply,
  HintBadChunkReply,
  HintPortNotOpen,
  HintNoImage,
  HintBadImage,
  HintBadCodeText,
  HintEndedEarly,
  HintInterrupted,
  HintDiffers,
  // Not an id but the number of ids, so it stays last. A new id goes before it, with its row at
  // the same position in kRows, or one of the two static_asserts below stops the build.
  Count,
};

// One text in both languages. The strings are literals, so pointers to them stay valid for the
// whole run.
struct Row {
  T id;
  // A name that does not depend on the language. Ending stores it as the cause's reasonKind, so
  // renaming a row changes what readers of that field see.
  const char* name;
  const char* text;  // the source language
  const char* enText;
};

// A placeholder must be one of the keys Words knows, and the code that uses the row must fill it.
// The wording matters beyond the text itself: CauseDetail leaves out the reason line when a hint
// opens with the reason, as "No port chosen: pick one..." does with "no port chosen". Rewording
// one of such a pair brings the reason line back.
constexpr Row kRows[] = {
    {T::PortLine, "port_line", "串口：{port}", "Port: {port}"},
    {T::FileLine, "file_line", "文件：{file}", "File: {file}"},
    {T::ReasonLine, "reason_line", "原因：{reason}", "Reason: {reason}"},
    {T::SystemWords, "system_words", "{reason}（{system}）", "{reason} ({system})"},
    {T::StoppedAt, "stopped_at", "{reason}，停在第 {n} 块", "{reason}, stopped at chunk {n}"},
    {T::ReadFailed, "read_failed", "无法读取 {file}：{reason}", "cannot read {file}: {reason}"},
    {T::ReadTooLarge, "read_too_large", "{size} 字节，超过本程序文件的上限 {n} MB",
     "{size} bytes, more than the {n} MB a file of this tool can have"},
    {T::InterruptedAt, "interrupted_at", "已中止，停在第 {n} 块", "stopped at chunk {n}"},

    {T::PortNoName, "no_name", "没有选择串口", "no port chosen"},
    {T::PortNotFound, "not_found",
     "找不到这个串口",
     "no such port"},
    {T::PortPermission, "permission_denied",
     "没有使用这个串口的权限",
     "no permission to use this port"},
    {T::PortBusy, "busy",
     "串口正被其他程序占用",
     "another program holds the port"},
    {T::PortRefused, "refused",
     "设备服务器拒绝了连接",
     "the device server refused the connection"},
    {T::PortTimedOut, "timed_out",
     "设备服务器没有及时应答",
     "the device server did not answer in time"},
    {T::PortDropped, "dropped", "连接已断开", "the line was lost"},
    {T::PortBadSettings, "bad_settings",
     "不接受 38400 8N1 的串口设置",
     "the 38400 8N1 line settings were refused"},
    {T::PortOther, "port_other",
     "无法打开串口",
     "the port could not be used"},

    {T::FileNotFound, "file_not_found", "找不到文件或文件夹", "no such file or folder"},
    {T::FilePermission, "file_permission_denied", "没有权限", "permission denied"},
    {T::FileIsFolder, "is_folder", "是一个文件夹", "is a folder"},
    {T::FileTooLarge, "too_large", "文件太大（{size} 字节）", "too large ({size} bytes)"},
    {T::FileReservedName, "reserved_name", "Windows 保留的设备名", "a name Windows keeps for a device"},
    {T::FileBadName, "bad_name", "文件名无效", "not a valid file name"},
    {T::FileNoSpace, "no_space", "磁盘已满", "the disk is full"},
    {T::FileTooManyOpen, "too_many_open_files", "打开的文件太多", "too many open files"},
    {T::FileLocked, "locked", "正被其他程序使用", "in use by another program"},
    {T::FileBadContent, "bad_content", "内容不是本程序的格式", "not in this tool's format"},
    {T::FileOther, "file_other", "出错", "failed"},

    {T::NoAnswer, "no_answer", "中控没有应答", "the unit does not answer"},
    {T::BadReply, "bad_reply", "中控的应答有错", "a bad reply from the unit"},
    {T::PortNotOpen, "port_not_open", "串口未开", "the port is not open"},
    {T::NoImage, "no_image", "没有可用的存储映像", "no memory image to use"},
    {T::BadImage, "bad_image", "存储映像的格式不对", "the memory image is not in the right format"},
    {T::BadCodeText, "bad_code_text", "代码文本有错", "a bad code text"},
    {T::EndedEarly, "ended_early", "中控提前结束了通讯", "the unit ended the exchange early"},
    {T::Interrupted, "interrupted", "已中止", "stopped"},
    {T::Differs, "differs", "数据不同", "the data differ"},

    {T::FaultChunkReplySize, "chunk_reply_size", "第 {n} 块的应答长度不对", "the reply for chunk {n} has the wrong length"},
    {T::FaultChunkChecksum, "chunk_checksum", "第 {n} 块的校验和不对", "the checksum of chunk {n} does not match"},
    {T::FaultWriteReplySize, "write_reply_size", "第 {n} 块写入的应答长度不对",
     "the reply to the write of chunk {n} has the wrong length"},
    {T::FaultWriteStatus, "write_status", "第 {n} 块没有写入存储器", "the memory did not take chunk {n}"},
    {T::FaultLastIndex, "last_index", "最后的应答是第 {n} 块，不是第 63 块", "the last reply was for chunk {n}, not 63"},
    {T::FaultMissingChunk, "missing_chunk", "第 {n} 块始终没有收到", "chunk {n} never came"},

    {T::HintNoName, "hint_no_name",
     "没有选择串口：在串口列表中选一个，或输入串口名（如 COM3、ttyUSB0）。",
     "No port chosen: pick one in the port list or type its name (such as COM3 or ttyUSB0)."},
    {T::HintNotFound, "hint_not_found",
     "USB 转串口线可能已拔出，或串口名有误。插好后重新打开串口列表选择。",
     "The USB serial adapter may be unplugged, or the name is wrong. Plug it in and open the port list "
     "again to choose it."},
    {T::HintNotFoundWindows, "hint_not_found_windows",
     "USB 转串口线可能已拔出，或 COM 号有误。插好后在设备管理器的“端口 (COM 和 LPT)”中查看它的 COM 号。",
     "The USB serial adapter may be unplugged, or the COM number is wrong. Plug it in and look up its COM "
     "number under \"Ports (COM & LPT)\" in the Device Manager."},
    {T::HintHostNotFound, "hint_host_not_found", "找不到这个主机：检查主机名或 IP 地址，以及网络是否连通。",
     "No such host: check the host name or IP address, and that the network is connected."},
    {T::HintPermission, "hint_permission",
     "把当前用户加入串口用户组（Debian 上是 dialout：sudo usermod -aG dialout 用户名），重新登录后再试。",
     "Add your user to the serial ports' group (dialout on Debian: sudo usermod -aG dialout USER), then "
     "log in again."},
    {T::HintPermissionJoin, "hint_permission_join",
     "{device} 属于用户组 {group}（权限 {mode}）。把用户 {user} 加入该组（sudo usermod -aG {group} {user}），"
     "重新登录后再试。",
     "{device} belongs to the group {group} (mode {mode}). Add the user {user} to it (sudo usermod -aG "
     "{group} {user}), then log in again."},
    {T::HintPermissionLogIn, "hint_permission_log_in",
     "{device} 属于用户组 {group}（权限 {mode}），用户 {user} 已在该组中，但这次登录还没有生效：注销后重新登录"
     "（或重启）再试。",
     "{device} belongs to the group {group} (mode {mode}), and the user {user} is in it already, but not in "
     "this login yet: log out and in again (or restart), then try again."},
    {T::HintPermissionMode, "hint_permission_mode",
     "{device} 属于用户组 {group}（权限 {mode}），用户 {user} 已在该组中，但该组不能读写它：请管理员检查它的权限"
     "（如 udev 规则）。",
     "{device} belongs to the group {group} (mode {mode}) and the user {user} is in it, but the group may "
     "not read and write it: ask an administrator to check its permissions (a udev rule, say)."},
    {T::HintPermissionWindows, "hint_permission_windows",
     "以有权限的用户运行本程序，或请管理员检查该串口的权限。",
     "Run the tool as a user who may open it, or ask an administrator to check the port's permissions."},
    {T::HintNetworkPermission, "hint_network_permission",
     "系统不允许这个网络连接：检查防火墙或安全软件的设置。",
     "The system does not allow this network connection: check the firewall or security software."},
    {T::HintBusy, "hint_busy",
     "关闭占用它的程序后再试。Linux 上常见的是 ModemManager（sudo systemctl stop ModemManager）、brltty"
     "（盲文显示器服务，不用时可卸载：sudo apt remove brltty）、串口调试工具或本程序的另一个副本。",
     "Close it and try again. On Linux that is often ModemManager (sudo systemctl stop ModemManager), "
     "brltty (a braille display service, removable when unused: sudo apt remove brltty), a serial "
     "terminal or another copy of this tool."},
    {T::HintBusyWindows, "hint_busy_windows",
     "关闭占用它的程序（串口调试工具、厂家的配置软件或本程序的另一个副本等）后再试。",
     "Close the program that holds it (a serial terminal, a vendor's setup tool, another copy of this "
     "tool) and try again."},
    {T::HintNetworkBusy, "hint_network_busy", "另一个网络串口正在打开：等它结束后再试。",
     "Another network port is being opened: wait until it is done, then try again."},
    {T::HintRefused, "hint_refused",
     "检查服务器是否开启，以及地址和端口号是否正确。",
     "Check that the server is running and that its address and port number are right."},
    {T::HintTimedOut, "hint_timed_out",
     "检查网络连接、服务器地址和端口号。",
     "Check the network, the server's address and its port number."},
    {T::HintDropped, "hint_dropped",
     "USB 转串口线可能被拔出：插好后重新打开串口。",
     "The USB serial adapter may have been pulled: plug it in and open the port again."},
    {T::HintNetworkDropped, "hint_network_dropped",
     "检查网络和设备服务器，然后重新打开串口。",
     "Check the network and the device server, then open the port again."},
    {T::HintBadSettings, "hint_bad_settings",
     "这个设备可能不是串口（不接受 38400 8N1）：检查选的串口名是否正确。",
     "The device may not be a serial port (it refuses 38400 8N1): check that the right port is chosen."},
    {T::HintNetworkBadSettings, "hint_network_bad_settings",
     "设备服务器不接受 38400 8N1 的串口设置：在服务器上允许 RFC 2217 设置，或改用 socket:// 并在服务器上设好串口。",
     "The device server refuses the 38400 8N1 line settings: allow RFC 2217 settings on the server, or use "
     "socket:// with the server's port set up already."},
    {T::HintPortOther, "hint_port_other", "检查串口线和设备，然后重新打开串口。",
     "Check the cable and the device, then open the port again."},
    {T::HintNetworkOther, "hint_network_other", "检查网络和设备服务器，然后重新打开串口。",
     "Check the network and the device server, then open the port again."},

    {T::HintFileNotFound, "hint_file_not_found", "检查文件名和它所在的文件夹。",
     "Check the file's name and the folder it is in."},
    {T::HintFolderNotFound, "hint_folder_not_found", "文件夹不存在：先建立它，或选择其他位置。",
     "The folder is not there: make it first, or choose another place."},
    {T::HintFileReadPermission, "hint_file_read_permission",
     "没有读取这个文件的权限：检查它的权限，或把它复制到自己的文件夹中再选择。",
     "You may not read this file: check its permissions, or copy it into a folder of your own and choose "
     "it there."},
    {T::HintFileWritePermission, "hint_file_write_permission",
     "没有写入这个位置的权限：选择自己的文件夹（如主目录），或请管理员允许写入。",
     "You may not write here: choose a folder of your own (your home folder, say), or ask an "
     "administrator to allow it."},
    {T::HintFileWritePermissionWindows, "hint_file_write_permission_windows",
     "没有写入这个位置的权限：检查文件是否设为只读，或选择自己的文件夹（如“文档”）。",
     "You may not write here: check whether the file is read-only, or choose a folder of your own (such "
     "as Documents)."},
    {T::HintFileIsFolder, "hint_file_is_folder",
     "这是一个文件夹，不是文件：选择其中的一个文件；若这里应是本程序的文件（如 Config.ini 或预设文件），"
     "把这个文件夹改名或移走后再试。",
     "This is a folder, not a file: choose a file in it; where one of this tool's files belongs (Config.ini "
     "or a preset, say), rename or move the folder and try again."},
    {T::HintFileTooLarge, "hint_file_too_large", "这么大的文件不是本程序的文件：请选择正确的文件。",
     "A file this large is none of this tool's: choose the right file."},
    {T::HintFileReservedName, "hint_file_reserved_name",
     "Windows 把这个名字留给设备（如 CON、NUL、COM1）：换一个文件名。",
     "Windows keeps this name for a device (such as CON, NUL or COM1): choose another name."},
    {T::HintFileBadName, "hint_file_bad_name",
     "文件名中不能有 < > : \" / \\ | ? *，也不能以点或空格结尾：换一个文件名。",
     "A file name may not hold < > : \" / \\ | ? * or end in a dot or a space: choose another name."},
    {T::HintFileNoSpace, "hint_file_no_space", "删除不需要的文件，或保存到其他磁盘。",
     "Delete files you do not need, or save to another disk."},
    {T::HintFileTooManyOpen, "hint_file_too_many_open", "关闭其他程序后再试。",
     "Close other programs and try again."},
    {T::HintFileLocked, "hint_file_locked", "关闭正在使用它的程序（或等它保存完），然后再试。",
     "Close the program that uses it (or let it finish saving), then try again."},
    {T::HintFileBadContent, "hint_file_bad_content", "请选择本程序保存的文件。",
     "Choose a file this tool saved."},
    {T::HintFileBadValue, "hint_file_bad_value",
     "要保存的文字无法存入这个文件（换行符，或文件编码不支持的字符）：修改后再试。",
     "The text cannot be stored in this file (a line break, or a character its encoding lacks): change "
     "it and try again."},
    {T::HintFileOther, "hint_file_other", "检查文件和磁盘，然后再试。", "Check the file and the disk, then try again."},

    {T::HintNoAnswer, "hint_no_answer",
     "中控没有应答：检查串口线是否插好、中控是否通电，以及线是否接在中控的 RS-232 口上。",
     "The unit does not answer: check that the serial cable is plugged in, that the unit "
     "has power, and that the cable goes to the unit's RS-232 port."},
    {T::HintBadReply, "hint_bad_reply", "线路可能有干扰或接触不良：检查串口线后再试一次。",
     "The line may be noisy or a contact loose: check the cable and try once more."},
    {T::HintBadChunkReply, "hint_bad_chunk_reply",
     "中控的存储器（24C64）可能有故障：再试一次；若总在同一块出错，请送修中控。",
     "The unit's memory (24C64) may be faulty: try once more; if it always fails at the same chunk, have "
     "the unit repaired."},
    {T::HintPortNotOpen, "hint_port_not_open", "先打开串口。", "Open the port first."},
    {T::HintNoImage, "hint_no_image", "先读取所有数据，或载入一个备份。", "Read all data first, or load a backup."},
    {T::HintBadImage, "hint_bad_image", "存储的数据有一项不是完整的一块：重新读取，或载入另一个备份。",
     "A stored value is not a whole chunk: read the unit again, or load another backup."},
    {T::HintBadCodeText, "hint_bad_code_text", "改正代码后再传送。", "Correct the code and send again."},
    {T::HintEndedEarly, "hint_ended_early", "再试一次；若仍如此，检查中控的固件版本。",
     "Try once more; if it happens again, check the unit's firmware version."},
    {T::HintInterrupted, "hint_interrupted", "需要时重新执行。", "Run it again when needed."},
    {T::HintDiffers, "hint_differs", "重新下载所有数据。", "Download all data again."},
};

// Compares each row's id with its position, at compile time. Words indexes the table by id without
// searching, so a swapped pair of rows would otherwise show the wrong text with no error.
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].id) != i) return false;
  }
  return true;
}
// The size is checked apart from the order because a table with its last rows missing would still
// pass RowsInOrder, and a lookup of a missing id would read past the end.
static_assert(std::size(kRows) == static_cast<std::size_t>(T::Count), "a text for every id");
static_assert(RowsInOrder(), "rows in the order of their ids");

// The values for the placeholders, one field per key. Callers use designated initializers, which
// must name the fields in the order declared here, so moving a field can break those calls.
struct Values {
  std::string port{}, file{}, reason{}, system{}, device{}, group{}, mode{}, user{}, size{}, n{};
};

// Picks the English text for English and the source text for any other language value. The id must
// be a real row, not T::Count, since the index is not checked.
std::string Words(T id, NoticeLanguage language, const Values& v = {}) {
  const Row& row = kRows[static_cast<std::size_t>(id)];
  const std::string_view pattern = language == NoticeLanguage::English ? row.enText : row.text;
  return FillPlaceholders(pattern, [&v](std::string_view key) -> std::optional<std::string> {
    // Maps the key between the braces to its field. A key added to a text needs a line here and a
    // field in Values.
    const std::string* value = key == "port"     ? &v.port
                               : key == "file"   ? &v.file
                               : key == "reason" ? &v.reason
                               : key == "system" ? &v.system
                               : key == "device" ? &v.device
                               : key == "group"  ? &v.group
                               : key == "mode"   ? &v.mode
                               : key == "user"   ? &v.user
                               : key == "size"   ? &v.size
                               : key == "n"      ? &v.n
                                                 : nullptr;
    // An unknown key gives nullopt, while a known key the caller left unset gives an empty string.
    // A forgotten value therefore counts as a value: "Port: {port}" is filled with nothing after
    // the colon.
    if (!value) return std::nullopt;
    return *value;
  });
}

// None shares the general words with Other, so a failure without a stated kind still gets a
// sentence. There is no default label, which lets a compiler that checks enum switches point out a
// new kind.
T PortWordsId(PortFailureKind kind) {
  switch (kind) {
    case PortFailureKind::NoName: return T::PortNoName;
    case PortFailureKind::NotFound: return T::PortNotFound;
    case PortFailureKind::PermissionDenied: return T::PortPermission;
    case PortFailureKind::Busy: return T::PortBusy;
    case PortFailureKind::Refused: return T::PortRefused;
    case PortFailureKind::TimedOut: return T::PortTimedOut;
    case PortFailureKind::Dropped: return T::PortDropped;
    case PortFailureKind::BadSettings: return T::PortBadSettings;
    case PortFailureKind::None:
    case PortFailureKind::Other: break;
  }
  return T::PortOther;
}

// Works like PortWordsId, with FileOther for None and Other. The id for TooLarge has a {size} in
// its text, which the caller has to supply.
T FileWordsId(FileFailureKind kind) {
  switch (kind) {
    case FileFailureKind::NotFound: return T::FileNotFound;
    case FileFailureKind::PermissionDenied: return T::FilePermission;
    case FileFailureKind::IsFolder: return T::FileIsFolder;
    case FileFailureKind::TooLarge: return T::FileTooLarge;
    case FileFailureKind::ReservedName: return T::FileReservedName;
    case FileFailureKind::BadName: return T::FileBadName;
    case FileFailureKind::NoSpace: return T::FileNoSpace;
    case FileFailureKind::TooManyOpenFiles: return T::FileTooManyOpen;
    case FileFailureKind::Locked: return T::FileLocked;
    case FileFailureKind::BadContent: return T::FileBadContent;
    case FileFailureKind::None:
    case FileFailureKind::Other: break;
  }
  return T::FileOther;
}

// Keeps the permission bits and the set-id and sticky bits, and drops the file type. A character
// device with mode 020660 (octal) gives "0660". The mask leaves at most four octal digits, so the
// buffer has room to spare.
std::string Octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode & 07777u);
  return text;
}

// Chooses the advice by how far the user is from having access. Windows gets its own text, and the
// group is not looked at there. Elsewhere the general text serves when the access is not known or
// has no group name, since the detailed texts would have gaps.
std::string PermissionHint(NoticeLanguage language, const HostFacts& host) {
  if (host.windows) return Words(T::HintPermissionWindows, language);
  const PortAccess& a = host.access;
  if (!a.known || a.group.empty()) return Words(T::HintPermission, language);
  const Values v{.device = a.device, .group = a.group, .mode = Octal(a.mode), .user = a.user};
  // With neither the membership nor the login's group, the user has to be added. If the user is a
  // member but the login lacks the group, a new login is enough. Once the login has the group,
  // membership is not what is missing, so the last text points at the mode, for example 0600.
  if (!a.userInGroup && !a.loginHasGroup) return Words(T::HintPermissionJoin, language, v);
  if (!a.loginHasGroup) return Words(T::HintPermissionLogIn, language, v);
  return Words(T::HintPermissionMode, language, v);
}

// Builds a cause whose reason and hint need no values. The port is optional, and left empty it
// gives no port line in CauseDetail. Callers set the file, the chunk and the fault afterwards
// where they apply.
Cause Ending(T reason, T hint, NoticeLanguage language, std::string port = {}) {
  Cause cause;
  cause.reasonKind = kRows[static_cast<std::size_t>(reason)].name;
  cause.reason = Words(reason, language);
  cause.hint = Words(hint, language);
  cause.port = std::move(port);
  return cause;
}

// None falls in with MissingChunk so that each value gives an id, but CauseOf rules None out
// before it calls this.
T FaultId(ReplyFault fault) {
  switch (fault) {
    case ReplyFault::ChunkReplySize: return T::FaultChunkReplySize;
    case ReplyFault::ChunkChecksum: return T::FaultChunkChecksum;
    case ReplyFault::WriteReplySize: return T::FaultWriteReplySize;
    case ReplyFault::WriteStatus: return T::FaultWriteStatus;
    case ReplyFault::LastIndex: return T::FaultLastIndex;
    case ReplyFault::MissingChunk:
    case ReplyFault::None: break;
  }
  return T::FaultMissingChunk;
}

// "..., stopped at chunk 41" for a memory operation that names where.
void AddChunk(Cause& cause, int chunk, NoticeLanguage language) {
  // The number is stored even when negative, which means that no chunk is known; the reason is
  // then left as it was. Zero is a real chunk and is named. Since this wraps the current reason,
  // it has to run after the last change to it.
  cause.chunk = chunk;
  if (chunk >= 0) cause.reason = Words(T::StoppedAt, language, {.reason = cause.reason, .n = std::to_string(chunk)});
}

// Whether text starts with words, the first letter in either case.
bool OpensWith(std::string_view text, std::string_view words) {
  // An empty words would match anything and has no first letter to compare. The length test also
  // keeps text[0] valid when text is empty, so a cause without a hint still shows its reason.
  if (words.empty() || text.size() < words.size()) return false;
  // Folds ASCII letters and passes other bytes through, so a Chinese text is compared byte for
  // byte. "The unit does not answer: check..." opens with "the unit does not answer", because
  // letters after the first must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(text[0]) == lower(words[0]) && text.substr(1, words.size() - 1) == words.substr(1);
}

// The path style follows the host facts passed in, not the platform of the build, so the shown
// path and the hints agree on the system.
std::string ShownFile(const std::string& path, const HostFacts& host) { return ShownPathOn(path, host.windows); }

// "failed" says nothing: where an English box leaves out the system's Chinese words, the code's
// English words say what happened.
void AddEnglishSystemWords(Cause& cause, long code, NoticeLanguage language) {
  // Needs cause.systemText to be set already. If that text can be shown, ReasonLine appends it
  // later, and adding words here too would give the reason two brackets. A code of 0 means there
  // is nothing to look up.
  if (language != NoticeLanguage::English || code == 0 || !ShownSystemText(cause.systemText, language).empty()) return;
  cause.reason = Words(T::SystemWords, language, {.reason = cause.reason, .system = platform::EnglishSystemErrorText(code)});
}

}  // namespace

// Gathers what the hints need to know about this machine. The two-argument CauseOf calls it anew
// each time, so a change of groups or permissions shows in the next cause.
HostFacts FactsOfThisHost(const Outcome& outcome) {
  HostFacts host;
#ifdef _WIN32
  host.windows = true;
#endif
  // The access is looked up just for a refused local port, because PermissionHint is its sole
  // reader here. A network name has no device whose group could be read, and its hint speaks of
  // the firewall. In other cases host.access keeps its default.
  if (outcome.kind == OutcomeKind::PortOpenFailed && outcome.portFailure.kind == PortFailureKind::PermissionDenied &&
      !IsNetworkPortName(outcome.port)) {
    host.access = LookUpPortAccess(outcome.port);
  }
  return host;
}

std::string PortFailureWords(PortFailureKind kind, NoticeLanguage language) {
  return Words(PortWordsId(kind), language);
}

// Passes no size, so the words for TooLarge come out without their number. Both functions here
// that word a whole file failure handle TooLarge themselves before they turn to this one.
std::string FileFailureWords(FileFailureKind kind, NoticeLanguage language) {
  return Words(FileWordsId(kind), language);
}

// The network flag is tested before the host's system, so a network port gets the same advice on
// Windows and elsewhere. NoName, Refused and TimedOut have one text each whatever the flag says.
std::string PortFailureHint(const PortFailure& failure, bool network, NoticeLanguage language,
                            const HostFacts& host) {
  switch (failure.kind) {
    case PortFailureKind::NoName: return Words(T::HintNoName, language);
    case PortFailureKind::NotFound:
      if (network) return Words(T::HintHostNotFound, language);
      return Words(host.windows ? T::HintNotFoundWindows : T::HintNotFound, language);
    case PortFailureKind::PermissionDenied:
      if (network) return Words(T::HintNetworkPermission, language);
      return PermissionHint(language, host);
    case PortFailureKind::Busy:
      if (network) return Words(T::HintNetworkBusy, language);
      return Words(host.windows ? T::HintBusyWindows : T::HintBusy, language);
    case PortFailureKind::Refused: return Words(T::HintRefused, language);
    case PortFailureKind::TimedOut: return Words(T::HintTimedOut, language);
    case PortFailureKind::Dropped: return Words(network ? T::HintNetworkDropped : T::HintDropped, language);
    case PortFailureKind::BadSettings:
      return Words(network ? T::HintNetworkBadSettings : T::HintBadSettings, language);
    case PortFailureKind::None:
    case PortFailureKind::Other: break;
  }
  return Words(network ? T::HintNetworkOther : T::HintPortOther, language);
}

std::string FileFailureHint(const FileFailure& failure, NoticeLanguage language, const HostFacts& host) {
  // Access other than Write counts as reading. The distinction changes the advice for three kinds:
  // a write that finds nothing lacks its folder, a denied write needs another place, and bad
  // content on a write is the text being saved.
  const bool write = failure.access == FileAccess::Write;
  switch (failure.kind) {
    case FileFailureKind::NotFound: return Words(write ? T::HintFolderNotFound : T::HintFileNotFound, language);
    case FileFailureKind::PermissionDenied:
      if (!write) return Words(T::HintFileReadPermission, language);
      return Words(host.windows ? T::HintFileWritePermissionWindows : T::HintFileWritePermission, language);
    case FileFailureKind::IsFolder: return Words(T::HintFileIsFolder, language);
    case FileFailureKind::TooLarge: return Words(T::HintFileTooLarge, language);
    case FileFailureKind::ReservedName: return Words(T::HintFileReservedName, language);
    case FileFailureKind::BadName: return Words(T::HintFileBadName, language);
    case FileFailureKind::NoSpace: return Words(T::HintFileNoSpace, language);
    case FileFailureKind::TooManyOpenFiles: return Words(T::HintFileTooManyOpen, language);
    case FileFailureKind::Locked: return Words(T::HintFileLocked, language);
    case FileFailureKind::BadContent: return Words(write ? T::HintFileBadValue : T::HintFileBadContent, language);
    case FileFailureKind::None:
    case FileFailureKind::Other: break;
  }
  return Words(T::HintFileOther, language);
}

// Gives no cause for Done and one for each other kind listed. The result depends on the arguments
// and the text tables, so a caller can pass the facts of another host to get that host's wording.
std::optional<Cause> CauseOf(const Outcome& o, NoticeLanguage language, const HostFacts& host) {
  switch (o.kind) {
    case OutcomeKind::Done: return std::nullopt;
    case OutcomeKind::PortOpenFailed: {
      // A copy, because the kind may be filled in below and the outcome is const.
      PortFailure failure = o.portFailure;
      if (failure.where.empty()) failure.where = o.port;
      // An open can be reported as failed with no failure recorded. The port name then decides: an
      // empty one means nothing was chosen, and any other gives the general kind. In the first
      // case the detail is a single line, as there is no port to name and the hint already opens
      // with the reason.
      if (!failure.Failed()) failure.kind = o.port.empty() ? PortFailureKind::NoName : PortFailureKind::Other;
      Cause cause;
      cause.reasonKind = PortFailureKindId(failure.kind);
      cause.reason = PortFailureWords(failure.kind, language);
      cause.systemText = failure.systemText;
      cause.hint = PortFailureHint(failure, IsNetworkPortName(o.port), language, host);
      cause.port = o.port;
      // The named kinds already say what happened. Other has just "the port could not be used", so
      // it is the one that gains the English system words.
      if (failure.kind == PortFailureKind::Other) AddEnglishSystemWords(cause, failure.systemCode, language);
      return cause;
    }
    case OutcomeKind::FileError: {
      const FileFailure& f = o.fileFailure;
      Cause cause;
      cause.reasonKind = FileFailureKindId(f.Failed() ? f.kind : FileFailureKind::Other);
      // TooLarge is worded here because its text needs the size: 5000000 gives "too large (5000000
      // bytes)".
      cause.reason = f.kind == FileFailureKind::TooLarge
                         ? Words(T::FileTooLarge, language, {.size = std::to_string(f.size)})
                         : FileFailureWords(f.kind, language);
      cause.systemText = f.systemText;
      cause.hint = FileFailureHint(f, language, host);
      cause.file = ShownFile(f.path, host);
      // Covers a file error without a recorded failure as well, since its reason is the same bare
      // "failed".
      if (!f.Failed() || f.kind == FileFailureKind::Other) AddEnglishSystemWords(cause, f.systemCode, language);
      return cause;
    }
    case OutcomeKind::TimedOut: {
      Cause cause = Ending(T::NoAnswer, T::HintNoAnswer, language, o.port);
      if (o.portFailure.kind == PortFailureKind::Dropped) {
        // The unit went silent because its line went away: that is the reason.
        cause.reasonKind = PortFailureKindId(PortFailureKind::Dropped);
        cause.reason = PortFailureWords(PortFailureKind::Dropped, language);
        cause.systemText = o.portFailure.systemText;
        cause.hint = PortFailureHint(o.portFailure, IsNetworkPortName(o.port), language, host);
      }
      // Comes after the dropped case, which replaces the whole reason and would wipe out the
      // chunk. It also affects the detail: the plain reason is left out because the hint opens
      // with it, but "the unit does not answer, stopped at chunk 41" no longer matches the hint,
      // so the line is shown.
      AddChunk(cause, o.chunk, language);
      return cause;
    }
    case OutcomeKind::BadReply: {
      // A chunk whose data arrived but is wrong, or a write the memory refused, points at the unit;
      // a reply of the wrong size at the line.
      const bool memory = o.fault == ReplyFault::WriteStatus || o.fault == ReplyFault::LastIndex ||
                          o.fault == ReplyFault::MissingChunk;
      Cause cause = Ending(T::BadReply, memory ? T::HintBadChunkReply : T::HintBadReply, language, o.port);
      cause.chunk = o.chunk;
      cause.fault = ReplyFaultId(o.fault);
      // The fault texts name a chunk, so they need both a fault and a number. Otherwise the reason
      // stays "a bad reply from the unit". ChunkChecksum with chunk 12 gives "the checksum of
      // chunk 12 does not match" and keeps the hint about the line. The reasonKind stays
      // "bad_reply" either way; the fault field holds the detail.
      if (o.chunk >= 0 && o.fault != ReplyFault::None) {
        cause.reason = Words(FaultId(o.fault), language, {.n = std::to_string(o.chunk)});
      }
      return cause;
    }
    case OutcomeKind::PortNotOpen: return Ending(T::PortNotOpen, T::HintPortNotOpen, language);
    case OutcomeKind::NoImage: {
      Cause cause = Ending(T::NoImage, T::HintNoImage, language);
      cause.file = ShownFile(o.path, host);
      return cause;
    }
    case OutcomeKind::BadImage: {
      Cause cause = Ending(T::BadImage, T::HintBadImage, language);
      cause.file = ShownFile(o.path, host);
      return cause;
    }
    case OutcomeKind::BadCodeText: return Ending(T::BadCodeText, T::HintBadCodeText, language);
    case OutcomeKind::EndedEarly: return Ending(T::EndedEarly, T::HintEndedEarly, language, o.port);
    case OutcomeKind::Interrupted: {
      Cause cause = Ending(T::Interrupted, T::HintInterrupted, language, o.port);
      // "stopped at chunk 5", not "stopped, stopped at chunk 5".
      cause.chunk = o.chunk;
      if (o.chunk >= 0) cause.reason = Words(T::InterruptedAt, language, {.n = std::to_string(o.chunk)});
      return cause;
    }
    case OutcomeKind::Differs: return Ending(T::Differs, T::HintDiffers, language, o.port);
  }
  // A kind the switch does not list ends here and, like Done, has no cause.
  return std::nullopt;
}

std::optional<Cause> CauseOf(const Outcome& outcome, NoticeLanguage language) {
  return CauseOf(outcome, language, FactsOfThisHost(outcome));
}

namespace {

// Han, kana, hangul and the full-width forms: the system's words of a Chinese (or Japanese,
// Korean) system, which an English box leaves out.
bool HasCjk(std::string_view utf8) {
  // Adding to i instead of subtracting from the size keeps texts under three bytes from wrapping
  // the unsigned length. It also leaves two bytes to read after each lead byte.
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The characters sought take three bytes in UTF-8, with a lead byte of the form 1110xxxx.
    // Continuation bytes do not have that form, so stepping one byte at a time cannot take the
    // middle of a character for a start.
    if ((lead & 0xF0) != 0xE0) continue;
    // Joins 4, 6 and 6 bits. The bytes E6 8B 92 give 0x6000 + 0x2C0 + 0x12 = 0x62D2, which lies in
    // the first range below. A curly apostrophe, E2 80 99, gives 0x2019 and is not counted, so
    // Western texts with such quotes stay visible.
    const char32_t cp = (char32_t(lead & 0x0F) << 12) | (char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                        char32_t(static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
    if ((cp >= 0x2E80 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
  }
  return false;
}

}  // namespace

// Returns a reference to the argument itself or to the static empty string, so the caller must
// keep systemText alive while using the result. One character found by HasCjk hides the whole text
// in an English box. A Chinese box shows the system's words in whatever language they are.
const std::string& ShownSystemText(const std::string& systemText, NoticeLanguage language) {
  static const std::string none;
  return language == NoticeLanguage::English && HasCjk(systemText) ? none : systemText;
}

namespace {
const std::string& ShownSystemText(const Cause& cause, NoticeLanguage language) {
  return ShownSystemText(cause.systemText, language);
}
}  // namespace

// Puts the system's words after the reason, as in "permission denied (Access is denied.)". Without
// words to show, the reason stands alone, with no empty brackets.
std::string ReasonLine(const Cause& cause, NoticeLanguage language) {
  const std::string& system = ShownSystemText(cause, language);
  if (system.empty()) return cause.reason;
  return Words(T::SystemWords, language, {.reason = cause.reason, .system = system});
}

// Words a failed read in Chinese whatever language the boxes use. The path is inserted as given,
// so the caller passes it in the form to be shown. The local cause carries just the two fields
// ReasonLine reads.
std::string ChineseReadFailureText(const FileFailure& failure, const std::string& shownPath) {
  constexpr NoticeLanguage zh = NoticeLanguage::Chinese;
  Cause cause;
  cause.reason = failure.kind == FileFailureKind::TooLarge
                     ? Words(T::ReadTooLarge, zh, {.size = std::to_string(failure.size),
                                                   .n = std::to_string(platform::kMaxReadBytes / (1024 * 1024))})
                     : FileFailureWords(failure.kind, zh);
  cause.systemText = failure.systemText;
  return Words(T::ReadFailed, zh, {.file = shownPath, .reason = ReasonLine(cause, zh)});
}

// Joins the lines in a fixed order: port, file, reason, hint. Empty parts leave no blank line, and
// the break goes before each line but the first, so the result does not end in one.
std::string CauseDetail(const Cause& cause, NoticeLanguage language) {
  std::string detail;
  const auto add = [&](const std::string& line) {
    if (line.empty()) return;
    if (!detail.empty()) detail += '\n';
    detail += line;
  };
  if (!cause.port.empty()) add(Words(T::PortLine, language, {.port = cause.port}));
  if (!cause.file.empty()) add(Words(T::FileLine, language, {.file = cause.file}));
  // A hint that opens with the reason says it already ("中控没有应答：检查…").
  if (!ShownSystemText(cause, language).empty() || !OpensWith(cause.hint, cause.reason)) {
    add(Words(T::ReasonLine, language, {.reason = ReasonLine(cause, language)}));
  }
  add(cause.hint);
  return detail;
}

// Lists the table in the order of the ids, with the placeholders still unfilled.
std::vector<CauseTextRow> CauseTextTable() {
  std::vector<CauseTextRow> rows;
  for (const Row& row : kRows) rows.push_back({row.name, row.text, row.enText});
  return rows;
}

}  // namespace ccu

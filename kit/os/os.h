// The operating-system seam: everything that differs between Linux, Windows
// and a browser, as plain functions. The game, the shell and the kits reach
// files, folders, the clock and the single-instance lock only through here;
// os_posix.cpp is the implementation for Linux and the other POSIX systems,
// and another system adds its own file beside it with the same functions.
//
// Paths are UTF-8 strings; a failure is a short reason for a message ("No
// such file or directory", "is a FIFO, not a regular file", ...), never a
// code of one system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Asks osReadRegularFile for the whole file.
constexpr std::size_t OsReadWhole = SIZE_MAX;

// Reads the regular file at `path`: the first `readLimit` bytes, or all of
// it with OsReadWhole. A file larger than `sizeLimit` is refused. Anything
// but a regular file (a folder, a FIFO, a device, a link loop) is refused
// without being opened in a way that waits. On failure returns false with
// `bytes` empty and `reason` set, e.g. "is a directory, not a regular file"
// or "is larger than 64 MiB".
bool osReadRegularFile(const std::string& path, std::size_t sizeLimit, std::size_t readLimit,
                       std::vector<unsigned char>& bytes, std::string& reason);

// True when a reason from this seam means the file is missing (the one
// failure a reader may stay quiet about).
bool osReasonIsMissingFile(const std::string& reason);

// How osSaveFileAtomically treats the file beyond writing it whole.
struct OsSaveRules {
  // Readable by the player only (settings); otherwise a new file is made as
  // the user's defaults say and a replaced file keeps its permissions.
  bool privateFile = false;
  // Where the folder refuses new files, or the disk is full and the old
  // file is at least as large as the new bytes, overwrite the old file in
  // place rather than lose what is saved.
  bool inPlaceFallback = false;
  // Above 0: before saving, remove temporaries that killed saves of this
  // file left (".NAME.XXXXXX", the player's own, regular, at most this many
  // bytes). 0: leave them.
  std::size_t sweepTemporariesUpTo = 0;
};

// Replaces the file at `path` with `bytes` so that a crash, a kill or a
// power cut leaves either the old file or the new one, whole: a temporary
// beside it (without a name while it is written where the file system
// allows; else ".NAME.XXXXXX"), flushed, renamed over. A symbolic link is
// followed and stays; the file it leads to is replaced only when it is a
// regular file (a link to a device switches saving off). `target` is the
// file actually replaced (the path itself, or where its links lead). The
// folder must exist. On failure returns false with `reason` set.
bool osSaveFileAtomically(const std::string& path, const std::string& bytes, const OsSaveRules& rules,
                          std::string& target, std::string& reason);

// True when `path` is a folder (links followed).
bool osIsFolder(const std::string& path);

// True when something of any kind is at `path` (a link is not followed).
bool osPathExists(const std::string& path);

// Removes the file at `path` (a link itself, not where it leads); one that
// is not there is no failure. False with `reason` set when it stays. Where
// the save folder is kept elsewhere (a page's browser storage), the file
// goes from there too.
bool osRemoveFile(const std::string& path, std::string& reason);

// Makes `folder` and every missing folder above it, private to the player
// (0700 on POSIX); one made meanwhile by another program is fine. True when
// it is a folder afterwards. On failure `error` names the folder that could
// not be made and says why: "FOLDER: REASON".
bool osMakeFolders(const std::string& folder, std::string& error);

// Makes a new, empty folder private to the player in the system's place for
// temporary files, named NAME-XXXXXX; false with `reason` set. The folder is
// marked as in use for the rest of the process's life, and NAME-XXXXXX
// folders that killed processes left (the player's own, no longer in use,
// older than a minute, holding only files) are removed first.
bool osMakePrivateTempFolder(const std::string& name, std::string& folder, std::string& reason);

// The base folders for the player's files, empty when unknown. Data: saved
// games ($XDG_DATA_HOME, else ~/.local/share); config: settings
// ($XDG_CONFIG_HOME, else ~/.config). A relative XDG value is ignored; the
// home folder comes from $HOME when it is absolute, else from the system's
// record of the user.
enum OsUserFolder { OsUserFolderData, OsUserFolderConfig, OsUserFolderHome };
std::string osUserFolder(OsUserFolder which);

// The running program's own file (absolute, links resolved); empty when the
// system does not say.
std::string osExecutablePath();

// The working folder (absolute); "." when the system does not say.
std::string osWorkingFolder();

// Whole seconds since 1970 (UTC).
std::int64_t osWallClockSeconds();
// The local date and time now (a picture's name).
std::tm osLocalTimeNow();

// One running copy per name. `handle` and `path` belong to the seam.
struct OsInstanceLock {
  std::intptr_t handle = -1;
  std::string path;
};
// The file or object that stands for the lock of `name`; empty when there
// is no place for it. On POSIX a file in the user's runtime folder when that
// is private to the user, else in a folder of the user's own (0700) below
// the data folder; a link there, or a file or folder of another user's, is
// refused (-1), never followed.
std::string osInstanceLockPath(const std::string& name);
// 1: taken; 0: another running copy holds it; -1: the lock cannot be made
// (`reason` says why, naming the file).
int osAcquireInstanceLock(const std::string& name, OsInstanceLock& lock, std::string& reason);
// Drops the lock (the system also drops it when the process ends in any way).
void osReleaseInstanceLock(OsInstanceLock& lock);

// Whether the machine has a graphics device hardware-accelerated OpenGL
// could run on; where the system does not say, true.
bool osGraphicsDevicePresent();

// Where the messages of a program nobody sees the error stream of go. A
// Windows program started from a shortcut or Explorer has no error stream:
// there it is sent to "`program`.log" in `folder` (made when missing;
// started afresh once it passes 256 KiB, else added to; each start of
// `program` marked in it). Where the stream leads somewhere (a terminal, a
// file, a pipe; always on POSIX) nothing changes. Returns the log's path
// when one was opened, else "".
std::string osSendUnseenErrorsToLog(const std::string& folder, const std::string& program);

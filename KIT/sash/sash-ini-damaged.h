// Settings files that were read only in part: their bytes are kept beside them before a
// save replaces them, and the user is told once the save is done. Used by the ini functions
// (sash-ini.cpp).
#pragma once

#include <functional>
#include <string>

#include "KIT/sash/sash-ini-parse.h"

namespace sash_ini {

// Keeps bytes, a damaged file's as they were read, beside the file at path: as
// "<path>.damaged", else the first of "<path>.damaged-2" to "<path>.damaged-9" that is
// free. A copy that holds these bytes already is used as it is; one that holds others (an
// earlier damage) is never replaced. The copy is complete before it takes its name, and has
// the file's permissions. Returns the copy's path, or "" with errno (EEXIST when all the
// names are taken) when none could be made.
std::string KeepDamagedCopy(const std::string& path, const std::string& bytes);

// Why a damaged file's save was refused, for a user: no copy of it could be kept, and with
// all the names taken, which files to move away.
std::string CopyFailedReason(const std::string& path, int error);
// The terminal's line when a damaged file is read, and when its copy cannot be made (the
// save is then refused); the text a user is told once a damaged file has been saved.
std::string ReadNotice(const std::string& path, const ReadDamage& damage);
std::string CopyFailedNotice(const std::string& path, int error);
std::string SavedNotice(const std::string& path, const ReadDamage& damage, const std::string& copy);

// Queues a text for the user: any thread, any lock held.
void QueueNotice(std::string text);
// Hands the queued texts to the handler added last, or to standard error when there is
// none. Call with no lock of the ini functions held; errno is kept.
void DeliverNotices();
int AddNoticeHandler(std::function<void(const std::string&)> handler);
void RemoveNoticeHandler(int id);

}  // namespace sash_ini

#pragma once
// All or nothing for an append that is killed part-way. While a save's bytes
// go in, the record file itself carries an extended attribute, its intent:
// the file's device and inode, where the append starts, how long it is, and
// a hash of every 4 KiB block of the planned bytes (blocks end at file
// offsets that are multiples of 4096, where the kernel cuts a killed
// write). The next writer, under the lock, cuts the file back to where the
// append started only when the intent PROVES the tail is that append's
// torn front: the same inode, a size inside the append at a block end, and
// every block on disk as planned. Anything else (a save that finished, text
// another program added or changed) is left as it is. Kept on the file, the
// intent needs no file of its own (a killed save leaves no stray file, and
// a user who may append to the record but not write to its folder is
// covered too). Where the file system keeps no such attributes (ramfs,
// vfat and exFAT sticks, many network shares), the intent goes into a side
// file beside the record instead, made by the save under the record's lock
// and removed with the intent; only where neither can be kept (no
// attributes and a folder we may not write to, or one shared by all, where
// anyone could plant a side file) does a save go on without it.
//
// Large appends go in pieces of at most 1 MiB, each with its own intent
// (the hashes of its blocks, and one hash of all the blocks before it), so
// that an intent always fits the file system's attribute size.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace tallimer {

// `side` is the path of the side file for a file system without
// attributes, or empty where none may be used.

// Under the lock, before the file's size is read: cuts off a torn append
// the intent proves (and syncs the file), then removes the intent.
void UndoTornAppend(int fd, const std::string& side);

// Appends `prefix` and then `content` to the end of fd (opened O_APPEND,
// locked, `start` bytes long), every piece under its intent; the first
// intent is synced before any byte goes in. Throws SystemError when a
// write fails; the caller syncs, truncates and drops the intent.
void AppendUnderIntent(int fd, off_t start, std::string_view prefix, std::string_view content,
                       const std::string& side);

// Removes the intent, once the append is synced or undone.
void DropAppendIntent(int fd, const std::string& side);

} // namespace tallimer

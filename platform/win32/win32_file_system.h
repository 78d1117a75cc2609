/*
 * Declares the Win32 implementation of the installer's FileSystem interface, taking UTF-8 paths
 * for each operation: existence checks, directory creation, removal, copying with an overwrite
 * choice, writing, marking a folder's files, probing whether a path can be written, bounded
 * reading, SHA-256 hashing and timestamp text.
 */
#pragma once
// The installer's file operations through the Win32 API, on UTF-8 paths.

#include "platform/file_system.h"

namespace ov {

class Win32FileSystem : public FileSystem {
 public:
  bool FileExists(const std::string& path) const override;
  bool DirectoryExists(const std::string& path) const override;
  bool CreateDirectories(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool DuplicateFile(const std::string& from, const std::string& to, bool overwrite) override;
  int WriteFile(const std::string& path, const std::string& bytes) override;
  FileMarks MarkFiles(const std::string& folder) const override;
  WriteProblem ProbeWrite(const std::string& path) const override;
  std::optional<std::string> ReadFile(const std::string& path,
                                      std::size_t max_bytes) const override;
  std::optional<crypto::Sha256Digest> Sha256OfFile(const std::string& path) const override;
  std::string TimestampText() const override;
};

}  // namespace ov

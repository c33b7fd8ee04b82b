// Where the command puts the script: a file, written whole or not at all, or
// standard output, where it flows as it is written.
#pragma once

#include "io/atomic_output.h"
#include "script/script_sink.h"

#include <filesystem>
#include <optional>

namespace wrml {

/// A file replaced only when the conversion succeeds. The temporary file is
/// made when the script begins, so a model that cannot be read never makes one.
class FileSink final : public ScriptSink {
  public:
    explicit FileSink(std::filesystem::path target) : target_(std::move(target)) {}
    void begin() override { file_.emplace(target_); }
    void write(std::string_view block, std::int64_t) override { file_->write(block); }
    void finish() override {
        if (!file_) begin(); // nothing was written: still an (empty) result
        file_->commit();
    }

  private:
    std::filesystem::path target_;
    std::optional<AtomicFile> file_;
};

/// Standard output, which must be in binary mode on Windows
/// (useBinaryStandardStreams) so that CR LF stays as it is.
class StandardOutputSink final : public ScriptSink {
  public:
    void write(std::string_view block, std::int64_t lines) override;
};

} // namespace wrml

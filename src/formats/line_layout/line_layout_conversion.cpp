/*
 * Drives text through line-end removal and the filtering pass into a script sink, reporting
 * progress on the way. A streamed source runs either on one thread or with reading and removal on
 * a second one, joined by a channel of blocks; a kept text goes straight to the filter line by
 * line. In each case the work that can fail on the filtering side runs under a guard that flushes
 * the script writer before the error travels on.
 */
#include "formats/line_layout/line_layout_conversion.h"

#include "io/block_channel.h"
#include "formats/line_layout/filtering_pass.h"
#include "formats/line_layout/line_end_removal.h"
#include "script/script_counts.h"

#include <thread>

namespace wrml {

namespace {

// The filtering pass's side of a run: what it writes before an error stays.
class FilteringSide {
  public:
    FilteringSide(const ConversionOptions& options, ScriptSink& sink, TaskProgress& progress)
        : writer_(sink, options.smoothFaces), pass_(writer_, progress.addToGroup(options.addToGroup)) {}

    // Wraps reading as well as filtering: an exception from either flushes what the writer holds
    // and is then rethrown unchanged.
    template <typename Work> void guarded(Work&& work) {
        try {
            work(pass_);
        } catch (...) {
            writer_.flush();
            throw;
        }
    }
    ConversionCounts finish() {
        guarded([](FilteringPass& pass) { pass.finish(); });
        writer_.flush();
        return countsOf(writer_);
    }
    ScriptWriter& writer() { return writer_; }

  private:
    // Must stay declared before pass_, which is constructed with a reference to it.
    ScriptWriter writer_;
    FilteringPass pass_;
};

// Reads, decodes and joins lines on a thread of its own, handing the
// intermediate text over in blocks.
class RemovalThread {
  public:
    explicit RemovalThread(TextSource& source) : thread_([this, &source] { run(source); }) {}
    ~RemovalThread() {
        // Cancel comes before join, so that a producer still at work on the channel is told to
        // give up; otherwise leaving early on an error could wait on it.
        channel_.cancel();
        thread_.join();
    }
    BlockChannel& channel() { return channel_; }

  private:
    void run(TextSource& source) {
        try {
            LineEndRemoval removal;
            for (;;) {
                const std::string_view text = source.next();
                ByteBuffer out = channel_.emptyBuffer();
                // An empty piece means the end of the source. What the removal pass still holds,
                // such as a cut run of spaces, goes out as a last block before the channel closes.
                if (text.empty()) {
                    removal.finish(out);
                    channel_.push({std::move(out), 0, static_cast<std::int64_t>(source.bytesRead())});
                    break;
                }
                removal.feed(text, out);
                channel_.push({std::move(out), 0, static_cast<std::int64_t>(source.bytesRead())});
            }
            channel_.close();
        } catch (const TaskCancelled&) {
            // The filtering side gave up.
        } catch (...) {
            // An exception must not leave the thread's function, which would terminate the
            // program, so it is handed to the channel instead.
            channel_.close(std::current_exception());
        }
    }

    // Declared before thread_ because the thread starts in the constructor and uses the channel at
    // once.
    BlockChannel channel_;
    std::thread thread_;
};

} // namespace

ConversionCounts convertLineLayout(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                                   TaskProgress& progress) {
    sink.begin();
    FilteringSide filtering(options, sink, progress);
    progress.begin(static_cast<std::int64_t>(source.totalBytes()));
    if (options.pipelined) {
        RemovalThread removal(source);
        for (;;) {
            std::optional<BlockChannel::Block> block;
            filtering.guarded([&](FilteringPass&) { block = removal.channel().pop(); });
            if (!block) break;
            filtering.guarded([&](FilteringPass& pass) { pass.feed(block->bytes.view()); });
            // The buffer goes back only after feed has returned, since the filter reads it through
            // a view.
            removal.channel().recycle(std::move(block->bytes));
            progress.step(block->progress);
        }
    } else {
        LineEndRemoval removal;
        ByteBuffer out;
        for (;;) {
            std::string_view text;
            filtering.guarded([&](FilteringPass&) { text = source.next(); });
            out.clear();
            if (text.empty()) {
                removal.finish(out);
            } else {
                removal.feed(text, out);
            }
            filtering.guarded([&](FilteringPass& pass) { pass.feed(out.view()); });
            // Tested after the feed, so the text released by removal.finish still reaches the
            // filter.
            if (text.empty()) break;
            progress.step(static_cast<std::int64_t>(source.bytesRead()));
        }
    }
    return filtering.finish();
}

ConversionCounts filterPaneLines(const IntermediateText& intermediate, const ConversionOptions& options, ScriptSink& sink,
                                 TaskProgress& progress) {
    sink.begin();
    FilteringSide filtering(options, sink, progress);
    progress.begin(intermediate.count());
    const std::int32_t lines = intermediate.count();
    for (std::int32_t S = 0; S < lines; ++S) {
        progress.step(S);
        filtering.guarded([&](FilteringPass& pass) {
            // Asked again for each line, after the progress step, so a choice changed during that
            // step applies from this line on.
            pass.setAddToGroup(progress.addToGroup(options.addToGroup));
            pass.feedLine(intermediate.line(S));
        });
        // The pane holds every statement of the earlier lines whenever events are handled.
        filtering.writer().flush();
    }
    return filtering.finish();
}

} // namespace wrml

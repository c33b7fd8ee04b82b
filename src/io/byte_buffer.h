// A growable byte buffer whose new room is not zeroed: every stage of a
// conversion writes each byte it keeps, so zeroing first would only cost.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace wrml {

class ByteBuffer {
  public:
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_.get(), size_}; }

    /// Room for `n` more bytes after the end; returns where they go. What lies
    /// in the room is unspecified until written.
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(size_ + n);
        return data_.get() + size_;
    }
    /// Keeps what was written into the room up to `end`.
    void setEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void append(std::string_view bytes) {
        char* at = room(bytes.size());
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    void clear() { size_ = 0; }
    /// Drops the first `n` bytes, moving the rest to the front.
    void consume(std::size_t n) {
        n = std::min(n, size_);
        if (n < size_) std::memmove(data_.get(), data_.get() + n, size_ - n);
        size_ -= n;
    }

  private:
    void grow(std::size_t needed) {
        const std::size_t capacity = std::max({needed, 2 * capacity_, std::size_t{4096}});
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace wrml

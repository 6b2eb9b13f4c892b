// An argument vector as main receives it, over texts it owns: argc texts,
// then a null pointer. The pointers stay valid as long as the vector,
// through moves too, since the texts never move.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class ArgVector {
 public:
  ArgVector(std::initializer_list<std::string> texts)
      : ArgVector(std::vector<std::string>(texts)) {}
  template <typename Iterator>
  ArgVector(Iterator begin, Iterator end) : ArgVector(std::vector<std::string>(begin, end)) {}
  explicit ArgVector(std::vector<std::string> texts) : texts_(std::move(texts)) {
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  ArgVector(const ArgVector&) = delete;
  ArgVector& operator=(const ArgVector&) = delete;
  ArgVector(ArgVector&&) = default;
  ArgVector& operator=(ArgVector&&) = default;

  int argc() const { return static_cast<int>(texts_.size()); }
  // The type of main's argv, as a C program passes it.
  char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

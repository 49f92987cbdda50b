#pragma once

#include <utility>

#include "core/Failure.h"

namespace reelcast {

// How a step that can fail went: success, or the failure that says why. Every such step answers
// with one, and dropping it is a warning: a failure nobody reads is a failure nobody hears of.
class [[nodiscard]] TResult {
  public:
    static TResult Success() { return TResult(); }
    // A failure of kind None is no failure: the result is a success.
    TResult(TFailure failure) : failure_(std::move(failure)) {}

    bool Succeeded() const { return !failure_.IsSet(); }
    explicit operator bool() const { return Succeeded(); }
    // None after a success.
    const TFailure& Failure() const { return failure_; }

  private:
    TResult() = default;
    TFailure failure_;
};

}  // namespace reelcast

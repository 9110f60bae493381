#pragma once
// One replaceable platform call: the implementation a layer above installs
// (a real modal box, the SDL player) and a replacement a test puts in front
// of it. Lower layers call through the seam without knowing either.
#include <functional>
#include <utility>

namespace seams {

template <typename Signature>
class Seam {
public:
    using Handler = std::function<Signature>;

    // The platform's own implementation; installed once by the window layer.
    void setPlatform(Handler handler) { platform_ = std::move(handler); }

    // Puts a replacement in front of the platform's; an empty one removes it.
    // Returns the replacement it displaced.
    Handler replace(Handler handler)
    {
        Handler previous = std::move(replacement_);
        replacement_ = std::move(handler);
        return previous;
    }

    // The replacement if there is one, else the platform's; may be empty.
    const Handler &current() const { return replacement_ ? replacement_ : platform_; }

private:
    Handler platform_;
    Handler replacement_;
};

} // namespace seams

#pragma once
// Puts a replacement in front of one seam (box, sound or conversion error)
// for the life of the object, and puts back whatever stood there before, so
// a test that fails half-way leaves the next one the seam it found.
#include <utility>

template <typename Handler>
class ScopedSeam {
public:
    using Setter = Handler (*)(Handler);

    ScopedSeam(Setter set, Handler handler) : m_set(set), m_previous(set(std::move(handler))) {}
    ~ScopedSeam() { m_set(std::move(m_previous)); }
    ScopedSeam(const ScopedSeam &) = delete;
    ScopedSeam &operator=(const ScopedSeam &) = delete;

private:
    Setter m_set;
    Handler m_previous;
};

// ScopedSeam seam(seams::setSoundHandler, [](const QString &) {});
template <typename Handler, typename Replacement>
ScopedSeam(Handler (*)(Handler), Replacement) -> ScopedSeam<Handler>;

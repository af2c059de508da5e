#pragma once

namespace ostrel {

// An edit handle of a markup. Box handles name the sides of the unrotated frame,
// where the top is the side of larger y (page space grows upwards); `vertex` picks
// a point of a point list by index; `start` and `end` are the ends of a line, and
// `start` is also the tip of a callout. Compared by case and index.
class Handle {
public:
    enum class Kind { vertex, topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left, start, end };

    // Every case but `vertex`; a vertex built this way is vertex(0).
    constexpr Handle(Kind kind) : m_kind(kind) {}
    static constexpr Handle vertex(int index) { return Handle(Kind::vertex, index); }

    constexpr Kind kind() const { return m_kind; }
    // The point index of a vertex handle; 0 for every other case.
    constexpr int index() const { return m_index; }

    friend constexpr bool operator==(const Handle&, const Handle&) = default;

private:
    constexpr Handle(Kind kind, int index) : m_kind(kind), m_index(index) {}

    Kind m_kind;
    int m_index = 0;
};

} // namespace ostrel

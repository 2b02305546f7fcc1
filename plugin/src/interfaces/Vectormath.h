// Three-component points and vectors of the wall's geometry.
#pragma once

#include <cmath>

namespace Vectormath {
namespace Aos {

// Declared ahead because Vector3 names Point3 in a constructor, while Point3's inline operators
// need Vector3 to be complete.
class Point3;

class Vector3 {
public:
    Vector3() : m_x(0.0f), m_y(0.0f), m_z(0.0f) {}
    Vector3(float x, float y, float z) : m_x(x), m_y(y), m_z(z) {}
    explicit Vector3(float scalar) : m_x(scalar), m_y(scalar), m_z(scalar) {}
    // Only declared here: the body calls Point3's getters, so it has to come after that class.
    // Being explicit, it keeps a point from silently turning into a displacement.
    explicit inline Vector3(const Point3& point);

    float getX() const { return m_x; }
    float getY() const { return m_y; }
    float getZ() const { return m_z; }
    Vector3& setX(float v) { m_x = v; return *this; }
    Vector3& setY(float v) { m_y = v; return *this; }
    Vector3& setZ(float v) { m_z = v; return *this; }
    // Index 0 gives x and 1 gives y; every other index, negative ones included, gives z without a
    // range check.
    float operator[](int i) const { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }

    Vector3 operator+(const Vector3& o) const { return Vector3(m_x + o.m_x, m_y + o.m_y, m_z + o.m_z); }
    Vector3 operator-(const Vector3& o) const { return Vector3(m_x - o.m_x, m_y - o.m_y, m_z - o.m_z); }
    Vector3 operator*(float s) const { return Vector3(m_x * s, m_y * s, m_z * s); }
    // There is no test for zero: dividing by 0 leaves infinities or NaN in the components.
    Vector3 operator/(float s) const { return Vector3(m_x / s, m_y / s, m_z / s); }
    Vector3 operator-() const { return Vector3(-m_x, -m_y, -m_z); }
    // The compound forms build the whole result before assigning it, so v += v or v -= v reads
    // unchanged operands.
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }

private:
    float m_x, m_y, m_z;
};

class Point3 {
public:
    Point3() : m_x(0.0f), m_y(0.0f), m_z(0.0f) {}
    Point3(float x, float y, float z) : m_x(x), m_y(y), m_z(z) {}
    explicit Point3(const Vector3& v) : m_x(v.getX()), m_y(v.getY()), m_z(v.getZ()) {}

    float getX() const { return m_x; }
    float getY() const { return m_y; }
    float getZ() const { return m_z; }
    Point3& setX(float v) { m_x = v; return *this; }
    Point3& setY(float v) { m_y = v; return *this; }
    Point3& setZ(float v) { m_z = v; return *this; }
    float operator[](int i) const { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }

    // The difference of two points is a displacement, hence a Vector3. A point moved by a vector
    // stays a Point3, and no operator adds two points.
    Vector3 operator-(const Point3& o) const { return Vector3(m_x - o.m_x, m_y - o.m_y, m_z - o.m_z); }
    Point3 operator+(const Vector3& v) const { return Point3(m_x + v.getX(), m_y + v.getY(), m_z + v.getZ()); }
    Point3 operator-(const Vector3& v) const { return Point3(m_x - v.getX(), m_y - v.getY(), m_z - v.getZ()); }
    Point3& operator+=(const Vector3& v) { return *this = *this + v; }
    Point3& operator-=(const Vector3& v) { return *this = *this - v; }

private:
    float m_x, m_y, m_z;
};

inline Vector3::Vector3(const Point3& p) : m_x(p.getX()), m_y(p.getY()), m_z(p.getZ()) {}

// Lets the scalar stand on the left; the member operator does the work.
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

inline float dot(const Vector3& a, const Vector3& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

// The order of operands matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them flips the
// sign. Parallel vectors give zero.
inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return Vector3(a.getY() * b.getZ() - a.getZ() * b.getY(),
                   a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX());
}

// Avoids the square root, which is enough when lengths are only compared with each other.
inline float lengthSqr(const Vector3& v) { return dot(v, v); }
inline float length(const Vector3& v) { return std::sqrt(lengthSqr(v)); }
// Needs a vector of nonzero length; a zero vector is divided by 0 and comes out as NaN.
inline Vector3 normalize(const Vector3& v) { return v / length(v); }

// t is not clamped: 0 gives a, 1 gives b up to rounding, and values outside that range
// extrapolate. With t = 0.25, a = (0,0,0) and b = (8,4,0) the result is (2,1,0).
inline Vector3 lerp(float t, const Vector3& a, const Vector3& b) { return a + (b - a) * t; }
inline Point3 lerp(float t, const Point3& a, const Point3& b) { return a + (b - a) * t; }

inline float distSqr(const Point3& a, const Point3& b) { return lengthSqr(b - a); }
inline float dist(const Point3& a, const Point3& b) { return length(b - a); }

}  // namespace Aos
}  // namespace Vectormath

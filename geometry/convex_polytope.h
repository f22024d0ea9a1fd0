// Convex solids bounded by planes, as the polygon each plane cuts from the
// solid, in double. The decompiler measures brushes with them (which sides
// touch a brush with area, how far a brush grows without a side) and the
// cells of the level's tree.
#pragma once

#include <cstddef>
#include <vector>

#include "common/vec3.h"

// Solids are measured against tolerances of a thousandth of a unit and more,
// on coordinates within 2^20: double holds them with ten digits to spare.
// Not the extended type of the rest of geometry (precision.h): its width
// differs between hosts (80 bits on x86, 128 on s390x, 64 where it is
// double), and the sides left out would differ with it.
using SolidReal = double;
struct SolidPoint {
  SolidReal v[3];
};

// The half-space normal . p <= distance: a solid lies behind its planes.
struct SolidPlane {
  SolidPoint normal;  // unit length
  SolidReal distance;
};

using SolidPolygon = std::vector<SolidPoint>;

// A level plane as a half-space: its normal made unit length. A normal of
// zero or of no finite length is kept as stored.
SolidPlane SolidPlaneOf(const Vec3& normal, float distance);

// Half the edge of the square a face polygon starts from: far past any
// coordinate a level holds, so only an unbounded solid reaches it.
inline constexpr SolidReal kSolidReach = 1048576;

// A point closer to a plane than this counts as on it.
inline constexpr SolidReal kOnPlane = 1e-7;

// The polygon that planes[face] cuts from the solid behind every plane of
// planes except face and the one at index skip (pass planes.size() for
// none). Empty when the plane misses the solid or touches it nowhere.
SolidPolygon FacePolygonOf(const std::vector<SolidPlane>& planes, size_t face, size_t skip);
// The same into polygon, with clipped as the room its clips trade with; both
// keep their storage for the next face a caller makes.
void FacePolygonInto(const std::vector<SolidPlane>& planes, size_t face, size_t skip, SolidPolygon& polygon,
                     SolidPolygon& clipped);

// Every face polygon of the solid behind planes, skip left out as above:
// entry i is planes[i]'s polygon (empty for skip).
std::vector<SolidPolygon> FacePolygonsOf(const std::vector<SolidPlane>& planes, size_t skip);

// Keeps the part of polygon behind plane (points within kOnPlane of it stay).
SolidPolygon ClipPolygonBehind(const SolidPolygon& polygon, const SolidPlane& plane);
// The same into kept, whose storage a loop of clips can reuse.
void ClipPolygonBehindInto(const SolidPolygon& polygon, const SolidPlane& plane, SolidPolygon& kept);

// The square on plane, kSolidReach from its centre along each in-plane axis,
// wound so that its normal is plane's.
SolidPolygon BaseSquareOf(const SolidPlane& plane);
// The same into square, whose storage a caller may reuse; empty for a plane
// whose normal has no direction.
void BaseSquareInto(const SolidPlane& plane, SolidPolygon& square);

SolidReal PolygonArea(const SolidPolygon& polygon);
// The largest distance between two of its corners.
SolidReal PolygonDiameter(const SolidPolygon& polygon);
// How wide a polygon is across its longest extent: its area over its
// diameter. A polygon that has collapsed onto a segment or a point has
// width 0.
SolidReal PolygonWidth(const SolidPolygon& polygon);

// The distance from point to the convex polygon lying on plane.
SolidReal DistanceToPolygon(const SolidPoint& point, const SolidPolygon& polygon, const SolidPlane& plane);

SolidReal SignedDistance(const SolidPlane& plane, const SolidPoint& point);

/*
 * Builds, checks, measures and loads triangle meshes held as shared vertex arrays plus one index
 * list per submesh. Box and Plane lay grids through Builder directly, while the round shapes
 * describe a profile that Revolved turns around the y axis; LoadObj reads a file, hands its text
 * to ParseObj and names the result. Both routes end in MarkChanged, which takes a new revision
 * number and refits the bounds, so code that edits positions by hand has to call it too. Validate
 * belongs before Volume, which indexes positions without checks; IsClosed runs it itself.
 */
#include "engine/render/mesh.h"

#include <array>
#include <atomic>
#include <cmath>
#include <charconv>
#include <map>
#include <string_view>
#include <tuple>

#include "engine/core/file_read.h"
#include "engine/math/mathf.h"

namespace bz {

namespace {

// Shared by all meshes in the process; counting from 1 keeps 0 out of the first numbers handed
// out.
std::atomic<uint64_t> gNextRevision{1};

// Relaxed order is enough: the atomic add alone makes the numbers distinct, and no other memory is
// published through the counter.
uint64_t NewRevision() { return gNextRevision.fetch_add(1, std::memory_order_relaxed); }

// Builds the procedural shapes: vertices with analytic normals; each triangle is turned to
// face the way its corners' normals point, and zero-area ones (poles, cap centres) dropped.
struct Builder {
    Mesh& mesh;
    // Refers to the submesh the constructor appends. Adding another submesh while the builder is
    // in use could move the lists and leave this reference dangling.
    std::vector<uint32_t>& tris;

    explicit Builder(Mesh& m) : mesh(m), tris(m.submeshes.emplace_back()) {}

    // Grows the three arrays together, so they stay equally long and one index serves them all.
    // The normal may come in at any length.
    uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(n.Normalized());
        mesh.uvs.push_back(uv);
        return static_cast<uint32_t>(mesh.positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const auto& p = mesh.positions;
        const auto& n = mesh.normals;
        // The cross product is as long as twice the triangle's area, so the squared test below
        // drops triangles whose doubled area is under 1e-7.
        Vec3 face = Cross(p[b] - p[a], p[c] - p[a]);
        if (face.SqrLength() < 1e-14f) return;
        // Swapping two corners reverses the winding, so callers may pass them in either order as
        // long as the normals point outward. A face of (0, -1, 0) with three normals of (0, 1, 0)
        // gives -3 and is turned.
        if (Dot(face, n[a] + n[b] + n[c]) < 0.0f) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    }
    // Quad of a grid: a-b along one side, d-c along the other.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        // Each half is tested on its own: where two neighbouring corners meet at a pole, one
        // triangle vanishes and the other is kept.
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Grid of (cols + 1) × (rows + 1) vertices from a point function.
    template <class F>
    void Grid(int cols, int rows, F&& point) {
        // Taken before any vertex is added, so that several grids can share one mesh, as the six
        // faces of Box do.
        uint32_t base = static_cast<uint32_t>(mesh.positions.size());
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i) {
                // Both counts must be above zero, being divisors. The parameters include both 0
                // and 1, so a surface that wraps around gets two sets of vertices at its seam,
                // with different texture coordinates.
                float u = static_cast<float>(i) / cols, v = static_cast<float>(j) / rows;
                Vec3 p, n;
                point(u, v, p, n);
                Vertex(p, n, {u, v});
            }
        // Vertices lie row by row: with cols = 2 a row holds three, so at(1, 1) is base + 3 + 1.
        auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (cols + 1) + i); };
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }

    struct ProfilePoint {
        // The normal is split into nr, away from the axis, and ny, along it.
        float radius, y, nr, ny;
    };
    // Turns a profile (radius and height with a 2D normal) around the y axis.
    void Revolve(const std::vector<ProfilePoint>& profile, int segments) {
        // One row of quads joins each pair of neighbouring points, so a profile needs at least two
        // of them.
        int rows = static_cast<int>(profile.size()) - 1;
        Grid(segments, rows, [&](float u, float v, Vec3& p, Vec3& n) {
            // Undoes the division made in Grid. Rounding matters, since j / rows * rows may land
            // just below j in floats and a plain cast would then pick the previous point.
            const ProfilePoint& q = profile[static_cast<size_t>(std::lround(v * rows))];
            float theta = u * 2.0f * kPi;
            float s = std::sin(theta), c = std::cos(theta);
            // Angle 0 lies on +z and a quarter turn on +x. The normal is turned by the same sine
            // and cosine, so it stays in the plane of its profile point.
            p = {q.radius * s, q.y, q.radius * c};
            n = {q.nr * s, q.ny, q.nr * c};
        });
    }
};

int AtLeast(int v, int lo) { return v < lo ? lo : v; }

using Profile = std::vector<Builder::ProfilePoint>;

// Appends steps + 1 points of a circle of that radius centred at height y, at angles from
// `from` to `to` (radians, 0 pointing outward, +pi/2 up), with normals pointing away from it.
void AppendArc(Profile& profile, float radius, float y, float from, float to, int steps) {
    // Both end points are included, and steps must be at least 1 because it divides the angle.
    for (int i = 0; i <= steps; ++i) {
        float phi = from + (to - from) * i / steps;
        float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({radius * c, y + radius * s, c, s});
    }
}

// A mesh of that name turned from a profile around the y axis, at least three segments round.
std::shared_ptr<Mesh> Revolved(const char* name, const Profile& profile, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    Builder b(*m);
    b.Revolve(profile, AtLeast(segments, 3));
    m->MarkChanged();
    return m;
}

}  // namespace

// Construction, copying and moving each draw a fresh revision instead of taking over the source's,
// so two mesh objects do not share a number even when their geometry is equal.
Mesh::Mesh() : revision_(NewRevision()) {}
Mesh::Mesh(const Mesh& o)
    : Asset(o), positions(o.positions), normals(o.normals), uvs(o.uvs), submeshes(o.submeshes), bounds_(o.bounds_),
      revision_(NewRevision()) {}
Mesh& Mesh::operator=(const Mesh& o) {
    if (this != &o) {
        Asset::operator=(o);
        positions = o.positions;
        normals = o.normals;
        uvs = o.uvs;
        submeshes = o.submeshes;
        bounds_ = o.bounds_;
        revision_ = NewRevision();
    }
    return *this;
}
// Moving the base first hands over only the Asset part of o; the arrays named after it are still
// intact when their turn comes.
Mesh::Mesh(Mesh&& o) noexcept
    : Asset(std::move(o)), positions(std::move(o.positions)), normals(std::move(o.normals)), uvs(std::move(o.uvs)),
      submeshes(std::move(o.submeshes)), bounds_(o.bounds_), revision_(NewRevision()) {}
Mesh& Mesh::operator=(Mesh&& o) noexcept {
    // Without this test, moving a mesh onto itself could empty its own arrays.
    if (this != &o) {
        Asset::operator=(std::move(o));
        positions = std::move(o.positions);
        normals = std::move(o.normals);
        uvs = std::move(o.uvs);
        submeshes = std::move(o.submeshes);
        bounds_ = o.bounds_;
        revision_ = NewRevision();
    }
    return *this;
}
Mesh::~Mesh() = default;

// Call this after the last change to positions, since the bounds are computed here and not when
// they are read. The box takes in every position, including those that no triangle uses.
void Mesh::MarkChanged() {
    revision_ = NewRevision();
    shadowProxy.reset();
    if (positions.empty()) {
        // Needed before the scan below, which starts from positions[0].
        bounds_ = {};
        return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bounds_.SetMinMax(lo, hi);
}

size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (const auto& s : submeshes) n += s.size() / 3;
    return n;
}

// Sums the face normals around each vertex and normalises the sum. Vertices are matched by index,
// not by place, so corners stored twice at one point keep separate normals and a hard edge stays
// hard.
void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3{});
    for (const auto& s : submeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            // A triangle with a bad index is passed over, which lets this run on a mesh that
            // Validate would refuse.
            if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
            // Left unnormalised on purpose of weight: the length grows with the area, so a
            // triangle of area 2 counts four times as much as one of area 0.5.
            Vec3 face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
    for (Vec3& n : normals) {
        Vec3 u = n.Normalized();
        // A vertex in no triangle, or one whose faces cancel out, has no direction of its own and
        // gets straight up instead of a zero normal.
        n = u == Vec3{} ? Vec3::Up() : u;
    }
}

// Returns the first problem found, or an empty string for a sound mesh. Normals and uvs may be
// missing altogether, but if present they need one entry per position.
std::string Mesh::Validate() const {
    if (!normals.empty() && normals.size() != positions.size())
        return "normals: " + std::to_string(normals.size()) + " for " + std::to_string(positions.size()) + " positions";
    if (!uvs.empty() && uvs.size() != positions.size())
        return "uvs: " + std::to_string(uvs.size()) + " for " + std::to_string(positions.size()) + " positions";
    for (size_t s = 0; s < submeshes.size(); ++s) {
        if (submeshes[s].size() % 3 != 0)
            return "submesh " + std::to_string(s) + ": " + std::to_string(submeshes[s].size()) +
                   " indices is not a whole number of triangles";
        for (uint32_t i : submeshes[s])
            if (i >= positions.size())
                return "submesh " + std::to_string(s) + ": index " + std::to_string(i) + " past the last vertex";
    }
    return {};
}

// Tells whether the surface has no open edges, by pairing each directed edge with its reverse. For
// a Box, 24 vertices weld to 8 and the 12 triangles give 36 directed edges, 18 in each direction.
// A mesh turned wholly inside out passes as well.
bool Mesh::IsClosed() const {
    if (!Validate().empty() || triangleCount() == 0) return false;
    using Key = std::tuple<long long, long long, long long>;
    // Positions rounded to 1e-4 units become one point, so vertices doubled for a seam or a hard
    // edge do not count as a gap.
    std::map<Key, uint32_t> weld;
    std::vector<uint32_t> id(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vec3& p = positions[i];
        Key k{std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
        // An existing key keeps its number; a new one gets the map's size before insertion, which
        // numbers the points 0, 1, 2 and so on.
        auto [it, _] = weld.emplace(k, static_cast<uint32_t>(weld.size()));
        id[i] = it->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (const auto& s : submeshes)
        for (size_t i = 0; i < s.size(); i += 3) {
            uint32_t v[3] = {id[s[i]], id[s[i + 1]], id[s[i + 2]]};
            // A triangle that welding has collapsed to a line or a point bounds nothing, and its
            // edges would upset the counts.
            if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
            for (int e = 0; e < 3; ++e) ++edges[{v[e], v[(e + 1) % 3]}];
        }
    for (const auto& [e, count] : edges) {
        auto back = edges.find({e.second, e.first});
        // Counts are compared, not mere presence, so an edge shared by four triangles is accepted
        // if two run each way.
        if (back == edges.end() || back->second != count) return false;
    }
    return !edges.empty();
}

// Adds the signed volumes of the tetrahedra between the origin and each triangle, so the result
// means something only for a closed mesh. It is positive when the triangles wind as Builder winds
// them: a unit Box gives 12 times 0.5, and 6 / 6 = 1.
float Mesh::Volume() const {
    double v = 0.0;
    for (const auto& s : submeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vec3 &a = positions[s[i]], &b = positions[s[i + 1]], &c = positions[s[i + 2]];
            v += Dot(a, Cross(b, c));
        }
    return static_cast<float>(v / 6.0);
}

std::shared_ptr<Mesh> Mesh::Box(const Vec3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    Builder b(*m);
    Vec3 h = size * 0.5f;
    // Each face: its normal and the two axes spanning it.
    const std::array<std::array<Vec3, 3>, 6> faces{{
        {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}},
        {Vec3{-1, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 1, 0}},
        {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}},
        {Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, -1}},
        {Vec3{0, 0, 1}, Vec3{-1, 0, 0}, Vec3{0, 1, 0}},
        {Vec3{0, 0, -1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
    }};
    for (const auto& face : faces) {
        const Vec3& n = face[0];
        const Vec3& u = face[1];
        const Vec3& v = face[2];
        b.Grid(1, 1, [&](float s, float t, Vec3& p, Vec3& normal) {
            // Picks a corner of the cube from -1 to 1 and scales it per axis. With size (2, 4, 6),
            // the +x face at s = t = 1 gives (1, 2, 3).
            p = Scale(n + u * (s * 2.0f - 1.0f) + v * (t * 2.0f - 1.0f), h);
            normal = n;
        });
    }
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    Builder b(*m);
    // Zero or negative segments become one quad, which keeps Grid from dividing by zero.
    int n = AtLeast(segments, 1);
    b.Grid(n, n, [&](float u, float v, Vec3& p, Vec3& normal) {
        p = {(u - 0.5f) * width, 0.0f, (v - 0.5f) * depth};
        normal = Vec3::Up();
    });
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    Profile profile;
    AppendArc(profile, radius, 0.0f, -0.5f * kPi, 0.5f * kPi, AtLeast(rings, 2));
    // The cosine of a float quarter turn is not quite zero. Setting the poles exactly on the axis
    // makes their vertices coincide, so Triangle drops the empty halves there.
    profile.front().radius = profile.back().radius = 0.0f;
    return Revolved("Sphere", profile, segments);
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    float h = height * 0.5f;
    // Each rim point is listed twice, once with the cap's normal and once with the side's, which
    // gives a sharp edge. The strip between the two has no area, so Builder leaves it out.
    return Revolved("Cylinder",
                    {{0.0f, -h, 0.0f, -1.0f},
                     {radius, -h, 0.0f, -1.0f},
                     {radius, -h, 1.0f, 0.0f},
                     {radius, h, 1.0f, 0.0f},
                     {radius, h, 0.0f, 1.0f},
                     {0.0f, h, 0.0f, 1.0f}},
                    segments);
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int capRings) {
    // The height includes both caps: radius 0.5 and height 2 leave 0.5 here. A height below twice
    // the radius gives 0, and the shape becomes a sphere of that radius.
    float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
    int rings = AtLeast(capRings, 2);
    Profile profile;
    AppendArc(profile, radius, -half, -0.5f * kPi, 0.0f, rings);
    // Starts with the same outward normal the lower arc ended on, so the row of quads between the
    // arcs forms the straight wall without a crease.
    AppendArc(profile, radius, half, 0.0f, 0.5f * kPi, rings);
    profile.front().radius = profile.back().radius = 0.0f;
    return Revolved("Capsule", profile, segments);
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    float h = height * 0.5f;
    float slant = std::sqrt(radius * radius + height * height);
    // The side's normal is square to its slope: radius 3 and height 4 give a slant of 5 and a
    // normal of (0.8, 0.6). A cone with no size falls back to pointing outward instead of dividing
    // by zero.
    float nr = slant > 0.0f ? height / slant : 1.0f, ny = slant > 0.0f ? radius / slant : 0.0f;
    return Revolved("Cone", {{0.0f, -h, 0.0f, -1.0f}, {radius, -h, 0.0f, -1.0f}, {radius, -h, nr, ny}, {0.0f, h, nr, ny}},
                    segments);
}

std::shared_ptr<Mesh> Mesh::Torus(float majorRadius, float minorRadius, int segments, int sides) {
    int n = AtLeast(sides, 3);
    Profile profile;
    for (int i = 0; i <= n; ++i) {
        // The remainder brings the last point back to angle 0, so the tube ends exactly where it
        // began: three sides give 0, 120, 240 and 0 degrees.
        float phi = 2.0f * kPi * (i % n) / n;
        profile.push_back({majorRadius + minorRadius * std::cos(phi), minorRadius * std::sin(phi), std::cos(phi),
                           std::sin(phi)});
    }
    return Revolved("Torus", profile, segments);
}

Result<std::shared_ptr<Mesh>> Mesh::LoadObj(const std::string& path) {
    Result<std::string> text = ReadFileCapped(path, kObjFileLimit);
    if (!text) {
        const std::string& problem = text.error().problem;
        return Error{path, "", "", problem == "no such file" ? "cannot open" : problem};
    }
    Result<std::shared_ptr<Mesh>> m = ParseObj(*text);
    // ParseObj knows the line but not the file, so the path is added here.
    if (!m) return Error{path, "", "", m.error().problem};
    // The name is what lies between the last slash and the last dot: "models/saw.v2.obj" gives
    // "saw.v2".
    size_t slash = path.find_last_of('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    (*m)->name = base.substr(0, base.find_last_of('.'));
    return m;
}

namespace {

// Counting the carriage return as blank lets files with Windows line ends through. The newline is
// absent because ParseObj has already split at it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated word of line (which it consumes), or empty at its end.
std::string_view NextWord(std::string_view& line) {
    // The returned word is a view into the caller's text, so it is valid only while that text
    // lives.
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

// A whole word as a finite float: "1.5x", "nan" and "1e39" are not numbers of a mesh.
bool ReadFloat(std::string_view word, float& out) {
    if (word.empty()) return false;
    // from_chars does not take a leading plus sign, though number text may carry one.
    if (word.front() == '+') word.remove_prefix(1);
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    // The finite test is needed because from_chars accepts "inf" and "nan" as numbers.
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// A whole word as an index: "2abc" and "1.9" are not.
bool ReadIndex(std::string_view word, int& out) {
    // A minus sign is allowed, as ParseObj counts negative indices back from the newest entry.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return !word.empty() && ec == std::errc() && end == word.data() + word.size();
}

// Reads up to max numbers after a statement; false when a word is not a number.
int ReadNumbers(std::string_view& rest, float* out, int max, std::string_view& bad) {
    int n = 0;
    for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
        // The count is tested first, so nothing is written past out. The word in bad may thus be a
        // proper number that was one too many, and the caller tells the two cases apart.
        if (n == max || !ReadFloat(w, out[n])) {
            bad = w;
            return -1;
        }
        ++n;
    }
    return n;
}

// Statements a mesh reader meets in exported files and may pass over: object and group
// names, smoothing groups, material libraries, lines and points.
bool IsIgnoredStatement(std::string_view tag) {
    return tag == "o" || tag == "g" || tag == "s" || tag == "mtllib" || tag == "l" || tag == "p";
}

}  // namespace

// OBJ data is right-handed with counter-clockwise fronts: mirroring x and reversing each
// face's corners gives this engine's left-handed, clockwise-front convention. The text is
// read in place (no copies of it), and every word of a line must be what its statement
// takes, so a damaged or padded file is refused rather than half read.
Result<std::shared_ptr<Mesh>> Mesh::ParseObj(const std::string& text) {
    std::vector<Vec3> v, vn;
    std::vector<Vec2> vt;
    auto m = std::make_shared<Mesh>();
    // Maps each distinct position, uv and normal triple to its vertex, so "1/1/1" used by two
    // faces is stored once while "1/1/2" becomes a second vertex.
    std::map<std::tuple<int, int, int>, uint32_t> corners;
    std::vector<uint32_t> poly;
    bool anyNormal = false;
    int lineNo = 0;
    auto fail = [&](const std::string& what) -> Result<std::shared_ptr<Mesh>> {
        return Error{"", "", "", "line " + std::to_string(lineNo) + ": " + what};
    };
    const std::string_view all(text);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        // The last line may lack a newline.
        if (end == std::string_view::npos) end = all.size();
        std::string_view rest = all.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        std::string_view tag = NextWord(rest);
        if (tag.empty() || tag.front() == '#') continue;
        std::string_view bad;
        if (tag == "v" || tag == "vn" || tag == "vt") {
            // A position may carry a weight or a colour after it, a texture coordinate a
            // depth; those are not kept.
            const int need = tag == "vt" ? 2 : 3, most = tag == "v" ? 6 : 3;
            float p[6];
            int n = ReadNumbers(rest, p, most, bad);
            // Parsing the rejected word again separates a surplus number from a word that is no
            // number. Overwriting p[0] does no harm, as both paths return an error.
            if (n < 0 && ReadFloat(bad, p[0])) return fail(std::string(tag) + ": more than " + std::to_string(most) + " numbers");
            if (n < 0) return fail(std::string(tag) + ": \"" + std::string(bad) + "\" is not a number");
            if (n < need) return fail(std::string(tag) + (need == 2 ? " needs two numbers" : " needs three numbers"));
            if (tag == "vt")
                vt.push_back(Vec2{p[0], p[1]});
            else
                (tag == "v" ? v : vn).push_back(Vec3{-p[0], p[1], p[2]});
        } else if (tag == "usemtl") {
            // A new submesh is opened only once the current one has triangles, so two usemtl lines
            // in a row do not leave an empty one between them.
            if (!m->submeshes.empty() && !m->submeshes.back().empty()) m->submeshes.emplace_back();
        } else if (tag == "f") {
            if (m->submeshes.empty()) m->submeshes.emplace_back();
            poly.clear();
            for (std::string_view corner = NextWord(rest); !corner.empty(); corner = NextWord(rest)) {
                // "v", "v/vt", "v//vn" or "v/vt/vn", each a whole number.
                int idx[3] = {0, 0, 0};
                std::string_view parts = corner;
                for (int k = 0; k < 3; ++k) {
                    size_t slash = parts.find('/');
                    std::string_view part = parts.substr(0, slash);
                    // Only the position is compulsory. An empty later part stays 0, meaning
                    // absent: "3//5" becomes 3, 0, 5.
                    if ((k == 0 || !part.empty()) && !ReadIndex(part, idx[k]))
                        return fail("bad index \"" + std::string(part) + "\"");
                    if (slash == std::string_view::npos) break;
                    if (k == 2) return fail("bad corner \"" + std::string(corner) + "\"");
                    parts.remove_prefix(slash + 1);
                }
                const size_t sizes[3] = {v.size(), vt.size(), vn.size()};
                for (int k = 0; k < 3; ++k) {
                    // Negative indices count back from what has been read so far: with 8
                    // positions, -1 becomes 8. Doing this before the lookup gives both spellings
                    // of a corner the same key.
                    if (idx[k] < 0) idx[k] = static_cast<int>(sizes[k]) + idx[k] + 1;
                    if ((k == 0 && idx[k] == 0) || idx[k] < 0 || static_cast<size_t>(idx[k]) > sizes[k])
                        return fail("index out of range in \"" + std::string(corner) + "\"");
                }
                auto key = std::make_tuple(idx[0], idx[1], idx[2]);
                auto it = corners.find(key);
                if (it == corners.end()) {
                    m->positions.push_back(v[idx[0] - 1]);
                    // Missing uvs and normals get zero entries, so the arrays stay as long as
                    // positions, as Validate demands.
                    m->uvs.push_back(idx[1] ? vt[idx[1] - 1] : Vec2{});
                    m->normals.push_back(idx[2] ? vn[idx[2] - 1] : Vec3{});
                    anyNormal = anyNormal || idx[2];
                    it = corners.emplace(key, static_cast<uint32_t>(m->positions.size() - 1)).first;
                }
                poly.push_back(it->second);
            }
            if (poly.size() < 3) return fail("a face needs at least three corners");
            // Splits the polygon into a fan around its first corner, with the last two corners
            // swapped to reverse the winding. Corners 0, 1, 2, 3 give (0, 2, 1) and (0, 3, 2).
            for (size_t i = 1; i + 1 < poly.size(); ++i)
                m->submeshes.back().insert(m->submeshes.back().end(), {poly[0], poly[i + 1], poly[i]});
        } else if (!IsIgnoredStatement(tag)) {
            return fail("unknown statement \"" + std::string(tag) + "\"");
        }
    }
    // Positions are filled by faces alone, so a file with nothing but "v" lines ends here too.
    if (m->positions.empty()) return fail("no faces");
    // One corner with a normal is enough to keep the file's normals; otherwise they are computed
    // from the faces, whose winding is already reversed to suit the mirrored x.
    if (!anyNormal) m->RecalculateNormals();
    m->MarkChanged();
    return m;
}

}  // namespace bz

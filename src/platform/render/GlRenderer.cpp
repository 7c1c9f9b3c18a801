// The render system: the world through the main camera (meshes, blob shadows, particles), then
// world-space widgets, then the canvases. Each kind of thing is one instanced draw call per
// mesh, because a software rasteriser pays per call far more than per triangle.

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/engine/Services.h"
#include "platform/fx/Effects.h"
#include "platform/fx/Particles.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/Icons.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderMath.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiBatch.h"
#include "platform/render/UiPictures.h"
#include "platform/render/WorldLabels.h"
#include "platform/sdk/AdsSdk.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace {

// ---- shaders ----------------------------------------------------------------------------

// Light is worked out per vertex: the software rasteriser pays for every value it carries
// to each pixel, and low-poly shapes look the same either way. Emission's w marks floors,
// which get faint two-unit tiles so movement reads on a plain colour.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in vec4 iEmission;
layout(location = 11) in vec4 iTint;
layout(location = 12) in float iStretch;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uEye;
out vec4 vColor;
out vec3 vFloor;
void main() {
    // A capsule's caps move apart along its axis; its side is upright, so normals hold.
    vec3 p = vec3(aPos.x, aPos.y + sign(aPos.y) * iStretch, aPos.z);
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(p, 1.0);
    vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
    // Two-sided shapes turn their lit side to the eye.
    if (iEmission.w > 0.25 && dot(n, uEye - world.xyz) < 0.0) n = -n;
    vec3 base = mix(iColor.rgb, iTint.rgb, iTint.a);
    float sun = max(dot(n, uLightDir), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.30, 0.27, 0.25), vec3(0.50, 0.54, 0.62), sky);
    vec3 light = ambient + vec3(0.62, 0.58, 0.52) * sun;
    vColor = vec4(base * light + iEmission.rgb, iColor.a);
    vFloor = vec3(world.xz * 0.5, iEmission.w > 0.75 ? 1.0 : 0.0);
    gl_Position = uViewProj * world;
}
)";

// vFloor.xy is the world's x and z halved, so one cell spans two units. At x 3, z 1 the cells are
// 1 and 0, an odd sum, and the colour drops by 5%; at x 1, z 1 the sum is 0 and it stays.
const char* kMeshFs = R"(#version 330 core
in vec4 vColor;
in vec3 vFloor;
out vec4 oColor;
void main() {
    vec3 c = vColor.rgb;
    if (vFloor.z > 0.5) {
        vec2 cell = floor(vFloor.xy);
        c *= 1.0 - 0.05 * mod(cell.x + cell.y, 2.0);
    }
    oColor = vec4(c, vColor.a);
}
)";

// iBlob is a BlobInstance: x, z, radius, alpha. The corner is passed on unscaled, so a length of 1
// in the fragment shader falls exactly at the radius.
const char* kBlobVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iBlob;
uniform mat4 uViewProj;
uniform float uHeight;
out vec2 vLocal;
out float vAlpha;
void main() {
    vLocal = aCorner;
    vAlpha = iBlob.w;
    vec3 p = vec3(iBlob.x + aCorner.x * iBlob.z, uHeight, iBlob.y + aCorner.y * iBlob.z);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Darkest within a quarter of the radius and clear from the radius outward, so the octagon's
// corners, which reach past the circle, leave no visible edge.
const char* kBlobFs = R"(#version 330 core
in vec2 vLocal;
in float vAlpha;
out vec4 oColor;
void main() {
    float d = length(vLocal);
    oColor = vec4(0.02, 0.02, 0.06, vAlpha * (1.0 - smoothstep(0.25, 1.0, d)));
}
)";

// uRight and uUp are the camera's own axes, which turns the quad to face it. Corners run from -1
// to 1 and are halved, so a size of 2 reaches one unit to either side.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentreSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vLocal;
out vec4 vColor;
void main() {
    vLocal = aCorner;
    vColor = iColor;
    vec3 p = iCentreSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * 0.5 * iCentreSize.w;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Full strength up to half the radius, then fading to nothing at 1; the quad's corners, at a
// length of about 1.41, stay invisible.
const char* kParticleFs = R"(#version 330 core
in vec2 vLocal;
in vec4 vColor;
out vec4 oColor;
void main() {
    float d = length(vLocal);
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.5, 1.0, d)));
}
)";

// Positions are window pixels. The clip is left in the same pixels to be compared with
// gl_FragCoord, which holds because the viewport starts at 0, 0 and has the window's size.
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aShape;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aClip;
uniform mat4 uProj;
out vec2 vLocal;
out vec4 vShape;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vClip;
void main() {
    vClip = aClip;
    vLocal = aLocal;
    vShape = aShape;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// Shapes: 0 rounded rectangle (z: corner radius), 1 text glyph (x: how far its edge is
// smoothed, z: outline width, both in distance units), 2 ring (z: thickness), 3 diamond, 4 edge
// vignette (z: its depth over the half size), 5 triangle pointing up, 6 a picture's texture in a
// rounded rectangle (z: corner radius). Everything is antialiased over one pixel. The clip
// rectangle (window pixels: left, bottom, right, top) is a scroll list's edges.
//
// One shader draws every kind, so the UI's quads share draw calls whatever they are. A software
// rasteriser runs every branch for every pixel: the branches are kept few and short, and one
// texture read serves glyphs and pictures.
const char* kUiFs = R"(#version 330 core
in vec2 vLocal;
in vec4 vShape;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vClip;
uniform sampler2D uAtlas;
out vec4 oColor;
vec4 Glyph(float d) {
    float w = vShape.x;
    float ink = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = 0.5 - vShape.z;
    float line = smoothstep(edge - w, edge + w, d) * 0.65;
    float a = ink + line * (1.0 - ink);
    vec3 rgb = a > 0.0 ? vColor.rgb * ink / a : vec3(0.0);
    return vec4(rgb, a * vColor.a);
}
float RoundedDistance() {
    vec2 halfSize = vShape.xy;
    float r = min(vShape.z, min(halfSize.x, halfSize.y));
    vec2 q = abs(vLocal) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    if (gl_FragCoord.x < vClip.x || gl_FragCoord.y < vClip.y || gl_FragCoord.x > vClip.z ||
        gl_FragCoord.y > vClip.w)
        discard;
    int mode = int(vShape.w + 0.5);
    vec2 halfSize = vShape.xy;
    vec4 texel = texture(uAtlas, vUv);
    if (mode == 1) {
        oColor = Glyph(texel.r);
        return;
    }
    float dist;
    if (mode == 2) {
        float t = vShape.z;
        dist = abs(length(vLocal) - (halfSize.x - t * 0.5)) - t * 0.5;
    } else if (mode == 4) {
        // A vignette: strongest at the edges, clear over the middle of the screen.
        vec2 q = halfSize - abs(vLocal);
        float d = min(q.x, q.y) / (vShape.z * min(halfSize.x, halfSize.y));
        float a = 1.0 - clamp(d, 0.0, 1.0);
        oColor = vec4(vColor.rgb, vColor.a * a * a);
        return;
    } else if (mode == 5) {
        // Apex at the top middle, base along the bottom.
        vec2 q = vec2(halfSize.x, 2.0 * halfSize.y);
        vec2 p = vec2(abs(vLocal.x), halfSize.y - vLocal.y);
        vec2 a = p - q * clamp(dot(p, q) / dot(q, q), 0.0, 1.0);
        vec2 b = p - q * vec2(clamp(p.x / q.x, 0.0, 1.0), 1.0);
        vec2 d = min(vec2(dot(a, a), -(p.x * q.y - p.y * q.x)), vec2(dot(b, b), -(p.y - q.y)));
        dist = -sqrt(d.x) * sign(d.y);
    } else if (mode == 3) {
        vec2 q = abs(vLocal) / halfSize;
        dist = (q.x + q.y - 1.0) * min(halfSize.x, halfSize.y) * 0.7071;
    } else {
        dist = RoundedDistance();
    }
    vec4 c = mode == 6 ? texel * vColor : vColor;
    oColor = vec4(c.rgb, c.a * clamp(0.5 - dist, 0.0, 1.0));
}
)";

// Returns 0 on failure, a name GL does not give to a shader, with the driver's log in `error`. The
// failed shader is deleted here, so the caller has nothing to free.
GLuint Compile(GLenum kind, const char* src, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Program(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The shaders are still attached, so this just marks them: GL frees them together with the
    // program, and no one has to keep their names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// ---- data laid out for the GPU -----------------------------------------------------------

struct MeshInstance {
    // The order and sizes here are repeated as float offsets in Mesh(): model at 0, normal at 16,
    // color at 25, emission at 29, tint at 33, stretch at 37, 38 floats in all. Moving or adding a
    // field means changing those offsets and the locations in kMeshVs.
    float model[16];
    float normal[9];
    float color[4];
    // The fourth value is no colour but the mark CollectMeshes sets from the mesh's shape.
    float emission[4];
    float tint[4];
    float stretch = 0;  // how far each of a capsule's caps moves out from the mesh's
};

// Read by the shader as a single vec4, so it must stay four floats in this order.
struct BlobInstance {
    float x, z, radius, alpha;
};

// Two vec4s to the shader: centre with size, then colour. cornerVao steps through them 16 bytes at
// a time.
struct ParticleInstance {
    float x, y, z, size;
    float r, g, b, a;
};

// Position in window pixels, offset from the shape's centre, then half size, parameter and mode,
// texture place, colour and clip. Init describes these 18 floats to GL as groups of 2, 2, 4, 2, 4
// and 4, so both must change together. Glyphs put their smoothing width in hx.
struct UiVertex {
    float x, y;
    float lx, ly;
    float hx, hy, param, mode;
    float u, v;
    float r, g, b, a;
    // Quads built without naming a clip get this one, too wide for the shader to discard anything.
    float clip[4] = {-1e9f, -1e9f, 1e9f, 1e9f};
};

// Plain GL names with no destructor: copying one does not copy the buffers, and ~Impl deletes
// those of the meshes in the map.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint instances = 0;  // this mesh's own instance buffer, so its pointers are set once
    GLsizei count = 0;
    bool twoSided = false;
};

// A mesh per shape, scaled to size; a capsule of any proportions is the one of height 2 with
// its caps moved apart by the vertex shader. Round shapes that cover few pixels use a coarse
// mesh.
constexpr float kCapsuleMeshHeight = 2;
// The lowest bit says coarse and the shape sits above it: shape 3 is key 6 when fine and 7 when
// coarse. The three functions below take the key apart again and must agree with this.
int MeshKey(MeshShape shape, bool coarse) {
    return (int(shape) << 1) | (coarse ? 1 : 0);
}
MeshShape KeyShape(int key) {
    return MeshShape(key >> 1);
}
bool KeyCoarse(int key) {
    return key & 1;
}
int FineKey(int key) {
    return key & ~1;
}

struct DrawItem {
    int key;
    MeshInstance inst;
    float depth;  // for sorting the see-through ones
};

// Alpha is left alone, so a pressed button darkens without turning see-through.
Color Scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

}  // namespace

// ---- state as the draws see it ---------------------------------------------------------------

// Every per-frame change of GL state goes through here: it is counted, and a change to what
// is already set is not made again.
struct GlState {
    // The counter is reached through a pointer, so Render clears the stats by assigning to the
    // same object rather than replacing it.
    explicit GlState(RenderStats* s) : stats(s) {}
    RenderStats* stats;
    // Stands for "not known", so the first request after Forget reaches the driver. 0 would not
    // do, as it is a real request: to unbind.
    static constexpr GLuint kUnknown = ~0u;
    GLuint program = kUnknown, vertexArray = kUnknown, arrayBuffer = kUnknown, texture = kUnknown;
    int depthWrite = -1;
    std::map<GLenum, int> switches;

    // After GL calls made elsewhere (building a mesh), or at the start of a frame.
    void Forget() {
        // This changes what is remembered, not GL itself: the program in use stays in use, and the
        // next request for it is merely made again.
        program = vertexArray = arrayBuffer = texture = kUnknown;
        depthWrite = -1;
        switches.clear();
    }
    void Count() { ++stats->stateChanges; }
    void Program(GLuint p) {
        if (p == program) return;
        glUseProgram(program = p);
        Count();
    }
    // A vertex array does not hold the GL_ARRAY_BUFFER binding, so `arrayBuffer` is still right
    // after this; the index buffer does come along with it.
    void VertexArray(GLuint v) {
        if (v == vertexArray) return;
        glBindVertexArray(vertexArray = v);
        Count();
    }
    void ArrayBuffer(GLuint b) {
        if (b == arrayBuffer) return;
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer = b);
        Count();
    }
    // Writes to whichever buffer is bound, so ArrayBuffer has to be called first. glBufferData
    // gives the buffer new storage, and draws already queued keep reading the old data.
    void Upload(GLsizeiptr bytes, const void* data) {
        glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STREAM_DRAW);
        Count();
    }
    void Switch(GLenum what, bool on) {
        // A capability not seen since Forget starts at -1, which equals neither on nor off, so its
        // first setting is passed on to GL.
        auto [it, fresh] = switches.try_emplace(what, -1);
        if (it->second == int(on)) return;
        it->second = int(on);
        on ? glEnable(what) : glDisable(what);
        Count();
    }
    void DepthWrite(bool on) {
        if (depthWrite == int(on)) return;
        depthWrite = int(on);
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        Count();
    }
    // Remembers a single texture unit, which is enough while the UI is what samples textures and
    // does so from unit 0.
    void Texture(GLuint t) {
        if (t == texture) return;
        glBindTexture(GL_TEXTURE_2D, texture = t);
        Count();
    }
};

// ---- the system ---------------------------------------------------------------------------

struct RenderSystem::Impl {
    // Not owned: the window has to outlive the render system, which reads its size and pointer
    // each frame.
    Window* window = nullptr;
    FontAtlas font;
    HeldPlaces heldLabels;  // where the damage numbers were stacked last frame
    GLuint meshProgram = 0, blobProgram = 0, particleProgram = 0;
    GLint meshViewProj = -1, meshLight = -1, meshEye = -1, blobViewProj = -1, blobHeight = -1;
    GLint particleViewProj = -1, particleRight = -1, particleUp = -1;
    // A shape seen both near and far is drawn fine and coarse, in two calls. When its coarse
    // ones would cost fewer extra vertices than this drawn fine, they join the fine ones.
    static constexpr long long kVerticesPerCall = 1000;
    GLuint uiProgram = 0;
    GLint uiProj = -1;
    // The blob and particle vertex arrays both read their corners from cornerVbo; blobVbo and
    // particleVbo hold the instances.
    GLuint cornerVbo = 0, blobVao = 0, blobVbo = 0, particleVao = 0, particleVbo = 0, uiVao = 0,
           uiVbo = 0, atlasTex = 0;
    // Filled on first use by Mesh(). A map keeps references to its elements good while others are
    // added, which callers holding a GpuMesh& rely on.
    std::map<int, GpuMesh> meshes;
    RenderStats stats;
    GlState gl{&stats};

    // These lists are cleared and refilled each frame but kept as members, so their memory is
    // reused.
    std::vector<DrawItem> opaque, seeThrough;
    std::vector<MeshInstance> instances;
    std::vector<BlobInstance> blobs;
    std::vector<ParticleInstance> particles;
    std::vector<UiVertex> ui;
    std::vector<uint32_t> uiTextures;  // per quad of `ui` (six vertices): the texture it draws with
    // Runs in step with uiTextures, one entry per quad, and is handed to GroupUiQuads beside it.
    std::vector<UiQuadBounds> uiBounds;
    std::vector<UiBatch> uiBatches;
    std::vector<UiVertex> uiDrawn;  // `ui` in the batches' order
    GLuint uiTexture = 0;           // what the quads pushed now read: the font's or a picture
    UiPictureTextures pictures;
    std::vector<GlyphQuad> glyphs;

    // Set by DrawWorld when there is a camera. Without one they keep old values, so haveCamera has
    // to be asked before they are used.
    Mat4 view, proj, viewProj;
    float fovY = 60;
    bool haveCamera = false;

    ~Impl();
    bool Init(std::string& error);
    GpuMesh& Mesh(int key);
    void DrawWorld(int width, int height);
    void CollectMeshes(Vector3 cameraPos, Vector3 cameraForward, float height);
    void DrawMeshGroups(std::vector<DrawItem>& items, bool sorted);
    void FoldFewCoarse(std::vector<DrawItem>& items);
    void DrawBlobs();
    void DrawParticles(const Quaternion& cameraRotation);
    void BuildUi(Engine& engine, const UiPointer& pointer, int width, int height);
    void DrawUi(int width, int height);

    // ---- building the UI's vertices ----
    // `turn`: radians anticlockwise about the rectangle's centre.
    void Shape(const Rect& px, Color c, int mode, float param, float turn = 0);
    // Corners anticlockwise from the bottom left, cut to the current clip.
    void PushQuad(UiVertex bl, UiVertex br, UiVertex tr, UiVertex tl);
    // Left, bottom, right, top in window pixels. PushQuad takes bounds beyond 1e8 on all four
    // sides to mean no clip.
    float uiClip[4] = {-1e9f, -1e9f, 1e9f, 1e9f};
    void Label(const std::string& text, bool bold, ::Text::Align align, const Rect& px,
               float pixelHeight, Color color);
    // `inWorld`: drawn over the world, where nothing can be dragged.
    // `textPixels`: the height of a line of its text.
    void Widget(Entity& e, const Rect& px, float scale, float textPixels, const UiPointer& pointer,
                bool inWorld);
    void Icon(const std::string& spriteId, const Rect& px, Color imageColor);
    // False when the widget's picture cannot be drawn (it is then drawn as without one).
    bool Picture(Image& img, const Rect& px, Color imageColor, float radius);
    void VideoOverlay(float w, float h);
};

// Needs the GL context to be current still. GL ignores the name 0 in these calls, so an Impl whose
// Init stopped part way can be destroyed as well.
RenderSystem::Impl::~Impl() {
    for (auto& [k, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteBuffers(1, &m.instances);
    }
    GLuint buffers[] = {cornerVbo, blobVbo, particleVbo, uiVbo};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {blobVao, particleVao, uiVao};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &atlasTex);
    for (GLuint p : {meshProgram, blobProgram, particleProgram, uiProgram})
        if (p) glDeleteProgram(p);
}

bool RenderSystem::Impl::Init(std::string& error) {
    if (!font.Load(error)) return false;
    meshProgram = Program(kMeshVs, kMeshFs, error);
    // After a failure the later programs are not tried, so `error` keeps the first message, and
    // testing uiProgram alone covers all four.
    blobProgram = meshProgram ? Program(kBlobVs, kBlobFs, error) : 0;
    particleProgram = blobProgram ? Program(kParticleVs, kParticleFs, error) : 0;
    uiProgram = particleProgram ? Program(kUiVs, kUiFs, error) : 0;
    if (!uiProgram) return false;
    uiProj = glGetUniformLocation(uiProgram, "uProj");
    // glUniform1i writes to the program in use, so it has to be bound here. The value then stays
    // with the program, and drawing does not set it again.
    glUseProgram(uiProgram);
    glUniform1i(glGetUniformLocation(uiProgram, "uAtlas"), 0);
    glUseProgram(0);
    meshViewProj = glGetUniformLocation(meshProgram, "uViewProj");
    meshLight = glGetUniformLocation(meshProgram, "uLightDir");
    meshEye = glGetUniformLocation(meshProgram, "uEye");
    blobViewProj = glGetUniformLocation(blobProgram, "uViewProj");
    blobHeight = glGetUniformLocation(blobProgram, "uHeight");
    particleViewProj = glGetUniformLocation(particleProgram, "uViewProj");
    particleRight = glGetUniformLocation(particleProgram, "uRight");
    particleUp = glGetUniformLocation(particleProgram, "uUp");

    // A quad's corners as a triangle strip, for particles, then an octagon around the unit
    // circle as a fan, for shadows: shadows are large, and their corners would be blended
    // for nothing.
    const float o = 1 / std::cos(kPi / 8);
    // First the strip's four corners, then the octagon's eight. 1 / cos(22.5°) is about 1.082 and
    // puts the octagon's sides, not its corners, on the unit circle, so the whole circle is
    // covered.
    float corners[8 + 16] = {-1, -1, 1, -1, -1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        // The first corner is at 22.5°: 1.082 times its cosine and sine gives (1, 0.414). The
        // others follow 45° apart.
        corners[8 + 2 * i] = o * std::cos(kPi / 8 + i * kPi / 4);
        corners[8 + 2 * i + 1] = o * std::sin(kPi / 8 + i * kPi / 4);
    }
    glGenBuffers(1, &cornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);

    // Location 0 takes the shared corners, one per vertex; the vec4s from location 1 on move ahead
    // once per instance, through the divisor of 1. glVertexAttribPointer records the buffer bound
    // at that moment, so each bind has to come before its pointers.
    auto cornerVao = [&](GLuint& vao, GLuint& vbo, int attribs, GLsizei stride) {
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        for (int i = 0; i < attribs; ++i) {
            glEnableVertexAttribArray(GLuint(1 + i));
            glVertexAttribPointer(GLuint(1 + i), 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(uintptr_t(i * 16)));
            glVertexAttribDivisor(GLuint(1 + i), 1);
        }
    };
    cornerVao(blobVao, blobVbo, 1, sizeof(BlobInstance));
    cornerVao(particleVao, particleVbo, 2, sizeof(ParticleInstance));

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    const GLsizei st = sizeof(UiVertex);
    // Sizes of UiVertex's groups in floats. The byte offsets come out as 0, 8, 16, 32, 40 and 56,
    // and the end at 72 is the stride.
    const int sizes[] = {2, 2, 4, 2, 4, 4};
    size_t offset = 0;
    for (int i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(GLuint(i));
        glVertexAttribPointer(GLuint(i), sizes[i], GL_FLOAT, GL_FALSE, st,
                              reinterpret_cast<void*>(offset));
        offset += size_t(sizes[i]) * sizeof(float);
    }
    glBindVertexArray(0);

    glGenTextures(1, &atlasTex);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    // GL's default for shrinking reads mipmaps, and this texture has none, so without this setting
    // it would be incomplete and unusable.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One channel, so the distance arrives as red, which is what the shader reads. Blending
    // between neighbouring distances gives smooth edges when text is scaled.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.pixels().data());
    // The atlas, with the ASCII glyphs Load baked, has just been sent whole; left dirty, it would
    // be sent again by the first DrawUi.
    font.MarkUploaded();
    // GL holds an error until it is asked for, so one check here covers the calls above.
    if (glGetError() != GL_NO_ERROR) {
        error = "the OpenGL driver refused the renderer's buffers";
        return false;
    }
    return true;
}

// Builds the mesh on first request, which binds things and leaves no vertex array bound. Callers
// therefore ask for the mesh before they bind anything to draw it.
GpuMesh& RenderSystem::Impl::Mesh(int key) {
    auto it = meshes.find(key);
    if (it != meshes.end()) return it->second;
    MeshData data = BuildPrimitive(KeyShape(key), kCapsuleMeshHeight, KeyCoarse(key));
    GpuMesh m;
    m.count = GLsizei(data.indices.size());
    m.twoSided = data.twoSided;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glGenBuffers(1, &m.ibo);
    // The index buffer's binding is stored in the vertex array, so it is made while m.vao is bound
    // and not undone before that is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.instances);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    const GLsizei st = sizeof(MeshInstance);
    auto at = [](size_t floats) { return reinterpret_cast<void*>(floats * sizeof(float)); };
    // A mat4 takes four locations, one vec4 column in each. The instance buffer has no data yet:
    // the pointers record its name, and DrawMeshGroups fills it before drawing.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, st, at(c * 4));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, st, at(16 + c * 3));
    // 16 floats of model and 9 of normal come first, which puts the colour at 25.
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, st, at(25));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, st, at(29));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, st, at(33));
    glVertexAttribPointer(12, 1, GL_FLOAT, GL_FALSE, st, at(37));
    for (GLuint a = 2; a <= 12; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    // The calls above went round `gl`, whose memory of the bindings is now wrong; without this a
    // later bind could be skipped as already made.
    gl.Forget();
    return meshes.emplace(key, m).first->second;
}

void RenderSystem::Impl::CollectMeshes(Vector3 cameraPos, Vector3 cameraForward, float height) {
    // Pixels per world unit at a distance of one.
    const float pixelsAtOne = height / (2 * std::tan(fovY * kDeg2Rad / 2));
    // From here the frame's three lists are built again. Culling reads viewProj and the level of
    // detail reads fovY, so DrawWorld has to set both before calling.
    opaque.clear();
    seeThrough.clear();
    blobs.clear();
    const Frustum view(viewProj);
    Engine* engine = Engine::Current();
    for (MeshRenderer* r : engine->FindObjectsOfType<MeshRenderer>()) {
        if (!r->enabled() || r->mesh == MeshShape::None) continue;
        const Transform& t = r->transform();
        Vector3 pos = t.position(), ls = t.lossyScale();
        Quaternion rot = t.rotation();
        // Size and offset are in the entity's own units, so both take its full scale; the offset
        // also turns with it.
        Vector3 size = Vector3::Scale(r->size, ls);
        Vector3 centre = pos + rot * Vector3::Scale(r->offset, ls);

        float depth = Vector3::Dot(centre - cameraPos, cameraForward);
        float extent = std::max({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)});
        // At 720 pixels high and 60° one unit at distance one covers about 624 pixels. A shape one
        // unit across is then 48 pixels at distance 13, just under, and coarse, but 52 at distance
        // 12, and fine. With its centre at or behind the eye it stays fine, which also avoids
        // dividing by zero.
        bool coarse = depth > 0 && extent * pixelsAtOne / depth < 48;
        Vector3 meshScale = size;
        DrawItem item;
        item.key = MeshKey(r->mesh, coarse);
        if (r->mesh == MeshShape::Capsule) {
            // The floor of 1e-4 keeps the next division defined for a capsule with no width.
            float width = std::max({std::fabs(size.x), std::fabs(size.z), 1e-4f});
            // A size of 2 by 6 by 2 has ratio 3, so y is scaled by 2 and stretch is 0.5: the
            // mesh's ends go from 1 to 1.5, times 2 is 3, half of 6. The caps are thus scaled
            // evenly and stay round.
            float height = std::max(std::fabs(size.y) / width, 1.0f);  // over the width
            meshScale.y = size.y / height;
            // For a capsule lower than it is wide the ratio is held at 1. Stretch is then -0.5,
            // which draws the ends in from 1 to 0.5, and the scale in y flattens the result.
            item.inst.stretch = (height - kCapsuleMeshHeight) / 2;
        }
        Mat4 model = Mat4::Trs(centre, rot, meshScale);
        std::copy(model.m.begin(), model.m.end(), item.inst.model);
        // Normals go through the inverse transpose: the rotation over the scale.
        auto inv = [](float v) { return std::fabs(v) > 1e-6f ? 1.0f / v : 0.0f; };
        // The three columns of the normal matrix. A scale of 2 along x gives 0.5 here, which tilts
        // normals the right way on stretched shapes; the shader restores their length. A scale of
        // zero gives a zero column instead of infinity.
        Vector3 n0 = rot * Vector3{inv(meshScale.x), 0, 0};
        Vector3 n1 = rot * Vector3{0, inv(meshScale.y), 0};
        Vector3 n2 = rot * Vector3{0, 0, inv(meshScale.z)};
        const float nm[9] = {n0.x, n0.y, n0.z, n1.x, n1.y, n1.z, n2.x, n2.y, n2.z};
        std::copy(nm, nm + 9, item.inst.normal);
        const Color& c = r->material.color;
        const Color& e = r->material.emission;
        // The shader compares this with 0.25 and 0.75: a Plane at 1 is turned to the eye and
        // tiled, a Quad at 0.5 is just turned, and other shapes at 0 get neither.
        const float floorMark = r->mesh == MeshShape::Plane  ? 1.0f
                                : r->mesh == MeshShape::Quad ? 0.5f
                                                             : 0.0f;
        const float col[4] = {c.r, c.g, c.b, c.a}, em[4] = {e.r, e.g, e.b, floorMark},
                    tint[4] = {r->tint.r, r->tint.g, r->tint.b, r->tint.a};
        std::copy(col, col + 4, item.inst.color);
        std::copy(em, em + 4, item.inst.emission);
        std::copy(tint, tint + 4, item.inst.tint);
        item.depth = depth;
        // What lies wholly outside the view is not sent: the rasteriser would shade its every
        // vertex before clipping it away. Its shadow may still show, so that is kept.
        if (view.MayShow(centre, 0.5f * size.magnitude()))
            (c.a < 0.999f ? seeThrough : opaque).push_back(item);

        // One soft blob under each small thing that stands on the floor: the outermost
        // shadow caster of its tree, so a hat does not darken the hero twice.
        if (!r->castShadow || r->mesh == MeshShape::Plane || r->mesh == MeshShape::Quad) continue;
        // The absolute values matter for mirrored things, whose scale is negative.
        float footprint = std::max(std::fabs(size.x), std::fabs(size.z));
        if (footprint > 3.0f) continue;  // walls and floors shade nothing
        bool outer = true;
        // Climbs the parents and stops at the first with an enabled shadow caster. It asks nothing
        // about that ancestor's mesh or size.
        for (Entity* p = t.parentEntity(); p && outer; p = p->transform().parentEntity())
            for (MeshRenderer* pr : p->GetComponents<MeshRenderer>())
                if (pr->enabled() && pr->castShadow) outer = false;
        if (!outer) continue;
        float bottom = centre.y - std::fabs(size.y) / 2;
        // Fades as the thing rises above a floor at height 0: strength 0.5 at the floor, 0.25 at
        // 2, nothing from 4 up. The clamp holds things sunk into the floor at 0.5. See-through
        // things weaken it too: at alpha 0.5 it is multiplied by 0.75.
        float alpha = 0.5f * Mathf::Clamp01(1 - bottom / 4) * std::min(1.0f, c.a * 1.5f);
        // The shadow reaches a little past the thing: a footprint of 1 gives a radius of 0.72.
        if (alpha > 0.01f) blobs.push_back({centre.x, centre.z, footprint * 0.62f + 0.1f, alpha});
    }
    // Counted after culling, so this is what gets drawn rather than what the scene holds.
    stats.meshes = int(opaque.size() + seeThrough.size());
}

void RenderSystem::Impl::FoldFewCoarse(std::vector<DrawItem>& items) {
    // The arrays are indexed by shape, so Quad has to stay the highest MeshShape value; one added
    // after it would be written out of bounds.
    constexpr int kShapes = int(MeshShape::Quad) + 1;
    int coarse[kShapes] = {}, fine[kShapes] = {};
    for (const DrawItem& i : items)
        ++(KeyCoarse(i.key) ? coarse : fine)[int(KeyShape(i.key))];
    bool fold[kShapes] = {}, any = false;
    for (int s = 0; s < kShapes; ++s) {
        // With just one of the two present the shape already takes a single call, and folding
        // would save nothing.
        if (!coarse[s] || !fine[s]) continue;
        const int fineKey = MeshKey(MeshShape(s), false), coarseKey = MeshKey(MeshShape(s), true);
        // The extra indices if these were drawn fine. Were the fine mesh 300 longer, three coarse
        // ones would add 900 and be folded, while four would add 1200 and keep their own call.
        const long long more = (long long)coarse[s] * (Mesh(fineKey).count - Mesh(coarseKey).count);
        fold[s] = more <= kVerticesPerCall;
        any |= fold[s];
    }
    if (!any) return;
    // Items go from coarse to fine and not the other way, so folding cannot make a shape look
    // rougher.
    for (DrawItem& i : items)
        if (KeyCoarse(i.key) && fold[int(KeyShape(i.key))]) i.key = FineKey(i.key);
}

// Draws with the program, uniforms, blending and depth writes the caller has set; it chooses the
// mesh, its instances and culling. `sorted` is for blended things, which need the farthest first.
// The list is left reordered.
void RenderSystem::Impl::DrawMeshGroups(std::vector<DrawItem>& items, bool sorted) {
    if (items.empty()) return;
    // Comes before sorting, as it changes the keys that the order and the runs below are made
    // from.
    FoldFewCoarse(items);
    if (sorted)
        std::sort(items.begin(), items.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    else
        // Near ones first, so the depth test spares the pixels they hide.
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.key != b.key ? a.key < b.key : a.depth < b.depth;
        });
    // Copied in the sorted order, so a run of items from first to last is the same stretch of
    // `instances` and can be uploaded in one piece.
    instances.clear();
    for (const auto& i : items)
        instances.push_back(i.inst);
    // One draw per run of the same mesh: all of a shape at once when order does not matter,
    // and neighbours in depth order when it does (a run keeps its order within the call).
    for (size_t first = 0; first < items.size();) {
        // Keys 2, 2, 6, 2 in depth order take three draws; sorted by key they are 2, 2, 2, 6 and
        // take two.
        size_t last = first + 1;
        while (last < items.size() && items[last].key == items[first].key)
            ++last;
        GpuMesh& m = Mesh(items[first].key);
        gl.VertexArray(m.vao);
        gl.ArrayBuffer(m.instances);
        // The buffer belongs to the mesh, so a second run of that mesh in the frame replaces its
        // contents; the earlier draw still uses what it was given.
        gl.Upload(GLsizeiptr((last - first) * sizeof(MeshInstance)), &instances[first]);
        gl.Switch(GL_CULL_FACE, !m.twoSided);
        glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                                GLsizei(last - first));
        ++stats.drawCalls;
        stats.vertices += (long long)m.count * (long long)(last - first);
        first = last;
    }
}

// Relies on DrawWorld having turned blending on and depth writes off: overlapping shadows then
// darken each other instead of one hiding the next.
void RenderSystem::Impl::DrawBlobs() {
    if (blobs.empty()) return;
    gl.Program(blobProgram);
    glUniformMatrix4fv(blobViewProj, 1, GL_FALSE, viewProj.m.data());
    // Slightly above a floor at height 0; at the same height the two would compete in the depth
    // test and flicker.
    glUniform1f(blobHeight, 0.02f);
    // Uniforms are set without going through `gl`, so they are counted by hand, here and in the
    // other passes.
    stats.stateChanges += 2;
    gl.VertexArray(blobVao);
    gl.ArrayBuffer(blobVbo);
    gl.Upload(GLsizeiptr(blobs.size() * sizeof(BlobInstance)), blobs.data());
    gl.Switch(GL_CULL_FACE, false);
    // Starts at vertex 4, past the particles' strip, and takes the octagon's eight corners for
    // each blob.
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 4, 8, GLsizei(blobs.size()));
    ++stats.drawCalls;
    stats.vertices += 8 * (long long)blobs.size();
}

// Gathers the particles of the enabled systems into one draw. They are not sorted by depth; with
// depth writes off they blend over one another in the order found.
void RenderSystem::Impl::DrawParticles(const Quaternion& cameraRotation) {
    particles.clear();
    Engine* engine = Engine::Current();
    for (ParticleSystem* ps : engine->FindObjectsOfType<ParticleSystem>()) {
        if (!ps->enabled()) continue;
        for (const Particle& p : ps->particles()) {
            Vector3 w = ps->WorldPosition(p);
            particles.push_back(
                {w.x, w.y, w.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a});
        }
    }
    stats.particles = int(particles.size());
    if (particles.empty()) return;
    gl.Program(particleProgram);
    glUniformMatrix4fv(particleViewProj, 1, GL_FALSE, viewProj.m.data());
    // cameraRotation already includes the shake, so the quads face the view that is really drawn.
    Vector3 right = cameraRotation * Vector3::right(), up = cameraRotation * Vector3::up();
    glUniform3f(particleRight, right.x, right.y, right.z);
    glUniform3f(particleUp, up.x, up.y, up.z);
    stats.stateChanges += 3;
    gl.VertexArray(particleVao);
    gl.ArrayBuffer(particleVbo);
    gl.Upload(GLsizeiptr(particles.size() * sizeof(ParticleInstance)), particles.data());
    gl.Switch(GL_CULL_FACE, false);
    // The first four corners as a strip, two triangles per particle.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(particles.size()));
    ++stats.drawCalls;
    stats.vertices += 4 * (long long)particles.size();
}

// Draws in the order blending needs: opaque meshes with depth writes on, then shadows, see-through
// meshes and particles, which are tested against that depth but leave none of their own. The
// matrices set here also place the world-space widgets later in the frame.
void RenderSystem::Impl::DrawWorld(int width, int height) {
    Camera* cam = Camera::main();
    // Without a camera the screen is still cleared, so the UI is not drawn over the previous
    // frame.
    Color bg = cam ? cam->backgroundColor : Color{0.08f, 0.09f, 0.12f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    haveCamera = cam != nullptr;
    if (!cam) return;

    const Transform& ct = cam->transform();
    // The shake is added to copies, so the camera's own transform does not drift.
    Vector3 camPos = ct.position() + CameraShake::positionOffset();
    Quaternion camRot = ct.rotation() * Quaternion::Euler(CameraShake::rotationOffset());
    fovY = cam->fieldOfView;
    view = Mat4::View(camPos, camRot);
    proj = Mat4::Perspective(cam->fieldOfView, float(width) / float(std::max(height, 1)),
                             cam->nearClip, cam->farClip);
    // The view is applied first, then the projection. CollectMeshes makes its frustum from this
    // product.
    viewProj = proj * view;

    CollectMeshes(camPos, camRot * Vector3::forward(), float(height));
    gl.Switch(GL_DEPTH_TEST, true);
    glDepthFunc(GL_LEQUAL);
    gl.DepthWrite(true);
    gl.Switch(GL_BLEND, false);
    // The view mirrors z, which turns outside faces clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    stats.stateChanges += 3;
    gl.Program(meshProgram);
    glUniformMatrix4fv(meshViewProj, 1, GL_FALSE, viewProj.m.data());
    // Points from the ground toward the light, since the shader lights faces whose normals lean
    // this way. It is normalised so that full sun is exactly 1.
    Vector3 light = Vector3{-0.35f, 1.0f, -0.45f}.normalized();
    glUniform3f(meshLight, light.x, light.y, light.z);
    glUniform3f(meshEye, camPos.x, camPos.y, camPos.z);
    stats.stateChanges += 3;
    DrawMeshGroups(opaque, false);

    gl.Switch(GL_BLEND, true);
    // Alpha has its own factors so coverage adds up properly: 0.5 drawn over 1 gives 0.5 + 0.5 =
    // 1, where the colour's factors would give 0.75 and leave the frame partly clear.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    stats.stateChanges += 1;
    gl.DepthWrite(false);
    DrawBlobs();
    // DrawBlobs may have switched programs. The uniforms set above stay with meshProgram and need
    // no second setting.
    gl.Program(meshProgram);
    DrawMeshGroups(seeThrough, true);
    DrawParticles(camRot);
    // glClear obeys the depth mask: left off, the next frame's clear would not reset the depth.
    gl.DepthWrite(true);
}

// ---- UI -------------------------------------------------------------------------------------

void RenderSystem::Impl::PushQuad(UiVertex bl, UiVertex br, UiVertex tr, UiVertex tl) {
    // Adding a half before cutting off rounds to the nearest whole mode, as the shader does.
    const int mode = int(bl.mode + 0.5f);
    const bool open =
        uiClip[0] < -1e8f && uiClip[1] < -1e8f && uiClip[2] > 1e8f && uiClip[3] > 1e8f;
    // Exact comparison is enough: Shape with no turn has a sine of exactly 0, so opposite corners
    // get equal coordinates. Turned quads go to the shader's clip instead.
    const bool upright = bl.y == br.y && tl.y == tr.y && bl.x == tl.x && br.x == tr.x;
    if (!open && upright) {
        // Cut on the CPU: what a quad carries changes linearly along each edge.
        auto cut = [](float from, float to, float lo, float hi, float& t0, float& t1) {
            // Gives the part that survives as fractions of the edge. An edge from 0 to 100 with
            // limits 40 and 200 keeps 40 to 100, so t0 is 0.4 and t1 is 1. If both ends clamp to
            // the same value nothing is left and the quad is dropped.
            float a = std::clamp(from, lo, hi), b = std::clamp(to, lo, hi);
            if (a == b) return false;
            t0 = (a - from) / (to - from);
            t1 = (b - from) / (to - from);
            return true;
        };
        float sx0, sx1, sy0, sy1;
        if (!cut(bl.x, br.x, uiClip[0], uiClip[2], sx0, sx1) ||
            !cut(bl.y, tl.y, uiClip[1], uiClip[3], sy0, sy1))
            return;
        auto along = [](float a, float b, float t) { return a + (b - a) * t; };
        const float x0 = along(bl.x, br.x, sx0), x1 = along(bl.x, br.x, sx1);
        // Offsets and texture places are cut by the same fractions as positions, so a glyph or a
        // rounded corner is trimmed rather than squeezed. The half size stays whole, since the
        // shader still measures from the full shape.
        const float lx0 = along(bl.lx, br.lx, sx0), lx1 = along(bl.lx, br.lx, sx1);
        const float u0 = along(bl.u, br.u, sx0), u1 = along(bl.u, br.u, sx1);
        const float y0 = along(bl.y, tl.y, sy0), y1 = along(bl.y, tl.y, sy1);
        const float ly0 = along(bl.ly, tl.ly, sy0), ly1 = along(bl.ly, tl.ly, sy1);
        const float v0 = along(bl.v, tl.v, sy0), v1 = along(bl.v, tl.v, sy1);
        // Takes the corner by value and changes only what the cut moves; colour, shape and mode
        // carry over.
        auto at = [&](UiVertex c, bool right, bool top) {
            c.x = right ? x1 : x0;
            c.lx = right ? lx1 : lx0;
            c.u = right ? u1 : u0;
            c.y = top ? y1 : y0;
            c.ly = top ? ly1 : ly0;
            c.v = top ? v1 : v0;
            return c;
        };
        bl = at(bl, false, false);
        br = at(br, true, false);
        tr = at(tr, true, true);
        tl = at(tl, false, true);
    } else if (!open) {
        // This quad cannot be trimmed to an upright box here, so it carries the clip and the
        // shader discards the pixels outside.
        for (UiVertex* c : {&bl, &br, &tr, &tl})
            std::copy(uiClip, uiClip + 4, c->clip);
    }
    // A shape reads no texture, so it draws with whichever is bound; the font's is the usual.
    uiTextures.push_back(mode == 1 || mode == 6 ? uiTexture : atlasTex);
    // Measured after the cut, so the bounds cover what will show and not what was trimmed away.
    uiBounds.push_back({std::min({bl.x, br.x, tr.x, tl.x}), std::min({bl.y, br.y, tr.y, tl.y}),
                        std::max({bl.x, br.x, tr.x, tl.x}), std::max({bl.y, br.y, tr.y, tl.y})});
    // Two triangles without an index buffer. DrawUi depends on there being exactly six vertices
    // per entry in uiTextures.
    for (const UiVertex& v : {bl, br, tr, bl, tr, tl})
        ui.push_back(v);
}

void RenderSystem::Impl::Shape(const Rect& px, Color c, int mode, float param, float turn) {
    // Nearly clear or empty shapes are dropped here, so callers may pass a bar filled to nothing
    // without checking.
    if (c.a <= 0.002f || px.width <= 0 || px.height <= 0) return;
    // One pixel of margin so the antialiased edge is not cut off.
    float hx = px.width / 2, hy = px.height / 2, cx = px.x + hx, cy = px.y + hy;
    // The quad grows by the margin, while hx and hy go to the shader as the true half size, so the
    // outline stays where it was asked for.
    float ex = hx + 1, ey = hy + 1;
    const float cs = std::cos(turn), sn = std::sin(turn);
    auto v = [&](float sx, float sy) {
        // Only the position turns; the offset stays upright, so the shader needs to know nothing
        // of the turn. At a turn of -90° the top middle (0, hy) lands at (hy, 0), which makes a
        // triangle point right.
        float lx = sx * ex, ly = sy * ey;
        return UiVertex{cx + lx * cs - ly * sn,
                        cy + lx * sn + ly * cs,
                        lx,
                        ly,
                        hx,
                        hy,
                        param,
                        float(mode),
                        0,
                        0,
                        c.r,
                        c.g,
                        c.b,
                        c.a};
    };
    UiVertex a = v(-1, -1), b = v(1, -1), d = v(1, 1), e = v(-1, 1);
    PushQuad(a, b, d, e);
}

void RenderSystem::Impl::Label(const std::string& text, bool bold, ::Text::Align alignment,
                               const Rect& px, float pixelHeight, Color color) {
    if (text.empty() || color.a <= 0.002f) return;
    // Layout appends, so the shared list is emptied first.
    glyphs.clear();
    auto face = bold ? FontAtlas::Face::Bold : FontAtlas::Face::Regular;
    auto align = alignment == ::Text::Align::Left    ? FontAtlas::Align::Left
                 : alignment == ::Text::Align::Right ? FontAtlas::Align::Right
                                                     : FontAtlas::Align::Center;
    // This can bake new glyphs and mark atlas rows dirty, which is why the whole UI is built
    // before DrawUi uploads them.
    font.Layout(text, face, pixelHeight, px, align, glyphs);
    // A thin dark outline keeps text readable over the world; about 1.5 px at 24 points.
    float outline = 0.17f;
    // The edge is smoothed over about a pixel, worked out here from the text's size: the
    // shader's derivatives of the distance jump where a glyph's quad ends, and thin strokes
    // near that edge (an n's right stem) came out faint or missing in small text.
    const float smooth = std::max(0.7f * FontAtlas::DistancePerPixel(pixelHeight), 0.004f);
    // For text 24 pixels high one screen pixel is about 0.167 of distance, so `smooth` is 0.117
    // and the ink rises from clear at 0.383 to full at 0.617. The value travels in the slot other
    // shapes use for half their width.
    for (const GlyphQuad& q : glyphs) {
        auto v = [&](float x, float y, float u, float w) {
            return UiVertex{x, y, 0, 0,       smooth,  0,       outline,
                            1, u, w, color.r, color.g, color.b, color.a};
        };
        UiVertex a = v(q.x0, q.y0, q.u0, q.v0), b = v(q.x1, q.y0, q.u1, q.v0),
                 c = v(q.x1, q.y1, q.u1, q.v1), d = v(q.x0, q.y1, q.u0, q.v1);
        PushQuad(a, b, c, d);
    }
    ++stats.widgets;
}

void RenderSystem::Impl::Icon(const std::string& spriteId, const Rect& px, Color imageColor) {
    const IconStyle& s = IconFor(spriteId);
    // A style with its own colour ignores the widget's, except for alpha, so icons still fade
    // together with their widget.
    Color c =
        s.hasColor ? Color{s.color.r, s.color.g, s.color.b, s.color.a * imageColor.a} : imageColor;
    // Handled before the square is made, as a vignette has to fill the whole rectangle whatever
    // its proportions.
    if (s.shape == IconStyle::Shape::Vignette) {
        Shape(px, c, 4, 0.55f);
        return;
    }
    // Icons keep their shape in a centred square: in a box 100 by 60 the side is 60 and it starts
    // 20 from the left.
    float side = std::min(px.width, px.height);
    Rect sq{px.x + (px.width - side) / 2, px.y + (px.height - side) / 2, side, side};
    auto shape = [&](IconStyle::Shape kind, const Rect& r, Color col, float turn, float thickness) {
        float k = std::min(r.width, r.height);
        switch (kind) {
            case IconStyle::Shape::Circle:
                // A rounded rectangle whose radius is half its shorter side, which makes a square
                // into a circle and anything longer into a pill.
                Shape(r, col, 0, k / 2, turn);
                break;
            case IconStyle::Shape::Square:
                Shape(r, col, 0, 0, turn);
                break;
            case IconStyle::Shape::Diamond:
                Shape(r, col, 3, 0, turn);
                break;
            case IconStyle::Shape::Triangle:
                Shape(r, col, 5, 0, turn);
                break;
            case IconStyle::Shape::Ring:
                // Thickness is a share of the whole icon's side, not of the part's, so rings of
                // different sizes in one icon can match; it is at least one pixel.
                Shape(r, col, 2, std::max(1.0f, thickness * side), turn);
                break;
            case IconStyle::Shape::Rounded:
            // A vignette used as a part lands here and is drawn as a rounded rectangle.
            case IconStyle::Shape::Vignette:
                Shape(r, col, 0, k * 0.22f, turn);
                break;
        }
    };
    if (!s.plain) shape(s.shape, sq, c, 0, 0.1f);
    if (!s.parts.empty()) {
        // Parts are placed in fractions of the square and drawn in list order, later ones on top.
        // An icon that has parts does not draw its glyph.
        for (const IconStyle::Part& p : s.parts)
            shape(p.shape, {sq.x + p.x * side, sq.y + p.y * side, p.w * side, p.h * side},
                  {p.color.r, p.color.g, p.color.b, p.color.a * imageColor.a}, p.angle * kDeg2Rad,
                  p.thickness);
        return;
    }
    if (!s.glyph.empty()) {
        // Brightness as the eye weighs it: a yellow of 1, 0.85, 0.4 comes to about 0.85, above
        // 0.6, and gets a dark glyph; darker colours get a white one.
        float luminance = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        Color g = s.hasGlyphColor    ? s.glyphColor
                  : luminance > 0.6f ? Color{0.12f, 0.14f, 0.2f, 1}
                                     : Color::white();
        g.a *= imageColor.a;
        Label(s.glyph, true, ::Text::Align::Center, sq, side * 0.62f, g);
    }
}

// Its own texture, in its place among the widgets, so what is drawn over the row (a dialog)
// still covers it.
bool RenderSystem::Impl::Picture(Image& img, const Rect& px, Color c, float radius) {
    GLuint tex = pictures.Texture(img);
    gl.texture = GlState::kUnknown;  // an upload binds it
    // A picture too faint or small to show still returns true: it has a texture, and the caller
    // must not draw the fallback in its place.
    if (!tex || c.a <= 0.002f || px.width <= 0 || px.height <= 0) return tex != 0;
    // Fills the square, cut from the middle of a picture of other proportions.
    const ImagePixels& pic = *img.pixels;
    // Compares the box's proportions with the picture's. A 200 by 100 picture in a square box
    // gives 0.5, so du is 0.25 and the middle half of its width is shown at full height.
    float aspect = (px.width / px.height) / (float(pic.width) / float(pic.height));
    float du = aspect < 1 ? (1 - aspect) / 2 : 0, dv = aspect > 1 ? (1 - 1 / aspect) / 2 : 0;
    float hx = px.width / 2, hy = px.height / 2, cx = px.x + hx, cy = px.y + hy;
    // Rows run from the top; screen rectangles here grow upward from px.y.
    auto v = [&](float sx, float sy) {
        return UiVertex{
            cx + sx * hx,         cy + sy * hy,         sx * hx, sy * hy, hx,  hy, radius, 6,
            sx < 0 ? du : 1 - du, sy > 0 ? dv : 1 - dv, c.r,     c.g,     c.b, c.a};
    };
    UiVertex a = v(-1, -1), b = v(1, -1), d = v(1, 1), e = v(-1, 1);
    // PushQuad notes this texture for the quad. It is put back straight after, because glyphs
    // pushed later would otherwise read the picture.
    uiTexture = tex;
    PushQuad(a, b, d, e);
    uiTexture = atlasTex;
    return true;
}

// Draws what the entity has in a fixed order, image, slider, toggle, then text, so a label lies
// over its own button's background.
void RenderSystem::Impl::Widget(Entity& e, const Rect& px, float scale, float textPixels,
                                const UiPointer& pointer, bool inWorld) {
    auto* button = e.GetComponent<Button>();
    // The test for a button comes first: with none here and nothing pressed, comparing two nulls
    // would count as pressed.
    bool pressed = button && pointer.pressed() == button;
    bool disabled = button && !button->interactable;
    if (auto* img = e.GetComponent<Image>(); img && img->enabled()) {
        Color c = img->color;
        if (pressed) c = Scaled(c, 0.72f);
        // Pulls colours toward grey and lightens dark ones: white becomes 0.75 and black 0.2.
        // Alpha drops to 0.6 of what it was.
        if (disabled) c = {c.r * 0.55f + 0.2f, c.g * 0.55f + 0.2f, c.b * 0.55f + 0.2f, c.a * 0.6f};
        Rect r = px;
        // The image is cut short from the right and its left edge stays put; at 0 it has no width
        // and nothing is drawn.
        if (img->fillAmount < 1) r.width *= Mathf::Clamp01(img->fillAmount);
        // The empty body is meant: the picture is drawn by the condition itself. When that returns
        // false the widget falls through to its icon or plain background.
        if (img->pixels && Picture(*img, r, c, std::min(r.width, r.height) * 0.12f)) {
        } else if (!img->sprite.empty()) {
            Icon(img->sprite.id, r, c);
        } else {
            // Full-width bands and screen covers are square; everything else is rounded.
            bool cover = px.width >= float(window->width()) * 0.99f;
            // The radius is 28 points, or a quarter of the shorter side if that is less: a button
            // 200 by 60 at scale 1 gets 15.
            Shape(r, c, 0, cover ? 0 : std::min(28 * scale, std::min(r.width, r.height) * 0.25f));
        }
        ++stats.widgets;
    }
    if (auto* s = e.GetComponent<Slider>(); s && s->enabled()) {
        float range = s->maxValue - s->minValue;
        // With equal limits the division is skipped and the bar shows empty.
        float t = range != 0 ? Mathf::Clamp01((s->value - s->minValue) / range) : 0;
        float rad = px.height / 2;
        Shape(px, {0.05f, 0.06f, 0.09f, 0.82f}, 0, rad);
        Rect inner{px.x + 3 * scale, px.y + 3 * scale, px.width - 6 * scale, px.height - 6 * scale};
        Rect fill = inner;
        // The fill keeps its left edge and height; its end is also where the knob is centred.
        fill.width *= t;
        Shape(fill, s->fillColor, 0, inner.height / 2);
        if (s->interactable && !inWorld) {
            float d = px.height * 1.5f;
            // The knob is one and a half times the bar's height, so it stands out above and below.
            Shape({inner.x + inner.width * t - d / 2, px.y + px.height / 2 - d / 2, d, d},
                  {0.95f, 0.96f, 1, 1}, 0, d / 2);
        }
        ++stats.widgets;
    }
    if (auto* tg = e.GetComponent<Toggle>(); tg && tg->enabled()) {
        float side = std::min(px.height, px.width);
        Rect box{px.x, px.y + (px.height - side) / 2, side, side};
        // `tg` is known to exist here, so unlike the button above it needs no test for null.
        bool held = pointer.pressed() == tg;
        Shape(box, held ? Color{0.7f, 0.72f, 0.78f, 1} : Color{0.92f, 0.93f, 0.96f, 1}, 0,
              side * 0.2f);
        if (tg->isOn) {
            float in = side * 0.22f;
            Shape({box.x + in, box.y + in, side - 2 * in, side - 2 * in},
                  tg->interactable ? Color{0.2f, 0.62f, 0.32f, 1} : Color{0.5f, 0.55f, 0.5f, 1}, 0,
                  side * 0.12f);
        }
        ++stats.widgets;
    }
    // Headings read better bold.
    if (auto* t = e.GetComponent<::Text>(); t && t->enabled())
        Label(t->text, t->fontSize >= 40, t->alignment, px, textPixels, t->color);
}

// Gathers the frame's quads without drawing them. The order of pushing is the order of stacking:
// world widgets, canvases, the video, then the joystick. Needs DrawWorld to have run, for the
// camera's matrices.
void RenderSystem::Impl::BuildUi(Engine& engine, const UiPointer& pointer, int width, int height) {
    // The vertices, textures and bounds describe the same quads by index, so they are emptied
    // together.
    ui.clear();
    uiTextures.clear();
    uiBounds.clear();
    uiTexture = atlasTex;
    // Comes before the frame's first Picture, so the upload count read further down covers this
    // frame's pictures.
    pictures.Sweep();
    float w = float(width), h = float(height);

    // World-space widgets first, far ones under near ones.
    if (haveCamera) {
        Camera* cam = Camera::main();
        // Uses the matrices the world was drawn with, shake included, so labels move with the
        // things they follow.
        WorldView at{viewProj, view, fovY, w, h, cam ? cam->playArea : Camera::ScreenBox{}};
        for (const WorldLabel& d : LayoutWorldLabels(engine, at, font, &heldLabels)) {
            if (auto* t = d.entity->GetComponent<::Text>();
                t && t->enabled() && !d.entity->GetComponent<Slider>()) {
                const Rect& r = d.rect;
                Rect mid{r.x + r.width / 2, r.y + r.height / 2, 0, 0};  // no wrapping
                Label(t->text, true, ::Text::Align::Center, mid, d.textPixels, t->color);
            } else {
                // With a text height of 0, Layout returns at once, so a Text on the same entity as
                // a slider puts nothing on screen.
                Widget(*d.entity, d.rect, d.perPoint, 0, pointer, true);
            }
        }
    }

    for (const CanvasLayout& c : LayoutScreen(engine, w, h))
        for (const UiNode& n : c.nodes) {
            // A node without a clip gets a box from -1e9 to 1e9, wide enough for PushQuad to treat
            // as open and skip the cutting.
            Rect k = n.clipped ? c.space.ToPixels(n.clip) : Rect{-1e9f, -1e9f, 2e9f, 2e9f};
            const float clip[4] = {k.x, k.y, k.x + k.width, k.y + k.height};
            std::copy(clip, clip + 4, uiClip);
            auto* t = n.entity->GetComponent<::Text>();
            // Pixels per point for this node: the canvas's scale times the node's own, with y
            // standing for both directions.
            Widget(*n.entity, c.space.ToPixels(n.rect), c.space.scale * n.scale.y,
                   t ? TextPixelsOf(c, n, t->fontSize) : 0, pointer, false);
        }
    // Otherwise the last node's clip would cut the video, the joystick and the next frame's world
    // labels.
    const float open[4] = {-1e9f, -1e9f, 1e9f, 1e9f};
    std::copy(open, open + 4, uiClip);
    stats.pictureTextures = pictures.live();
    stats.pictureUploads = pictures.uploadsSinceSweep();

    VideoOverlay(w, h);

    // The joystick while a finger holds it: a ring where it went down, the knob where it is.
    if (VirtualJoystick* j = pointer.joystick(); j && j->isPressed()) {
        // The joystick's positions and range are in its own units; k turns them into window
        // pixels.
        float k = pointer.joystickScale();
        Vector2 base = j->basePosition() * k;
        float r = std::max(j->handleRange, 1.0f) * k;
        Shape({base.x - r, base.y - r, 2 * r, 2 * r}, {1, 1, 1, 0.18f}, 0, r);
        Shape({base.x - r, base.y - r, 2 * r, 2 * r}, {1, 1, 1, 0.55f}, 2, 5 * k);
        // The knob's centre is the direction times the ring's radius away from the base, so a full
        // push of length 1 puts it on the ring.
        Vector2 knob = base + j->Direction() * r;
        float kr = r * 0.42f;
        Shape({knob.x - kr, knob.y - kr, 2 * kr, 2 * kr}, {0.95f, 0.96f, 1, 0.85f}, 0, kr);
    }
}

void RenderSystem::Impl::VideoOverlay(float w, float h) {
    // A video covers the whole screen while it plays, as a real one would; ours is a title
    // card with a play mark, the seconds left and a bar running out.
    auto* ads = dynamic_cast<LocalAdsSdk*>(&Services::ads());
    // The cast gives null when the ads service is of another kind, and then nothing is drawn here.
    if (!ads || !ads->isShowing()) return;
    float left = std::max(ads->videoSecondsLeft(), 0.0f);
    // A hundredth of the shorter side, so the card looks alike in portrait and landscape: on 720
    // by 1280 it is 7.2 pixels and the ring's radius about 101.
    float unit = std::min(w, h) / 100;
    Shape({0, 0, w, h}, {0.02f, 0.02f, 0.04f, 1}, 0, 0);
    float r = 14 * unit;
    Vector2 c{w / 2, h * 0.56f};
    Shape({c.x - r, c.y - r, 2 * r, 2 * r}, {1, 1, 1, 0.12f}, 0, r);
    Shape({c.x - r, c.y - r, 2 * r, 2 * r}, {1, 1, 1, 0.8f}, 2, 1.2f * unit);
    // The play mark, pointing right and nudged right so it looks centred in the ring.
    float t = r * 0.5f;
    Shape({c.x - t + t * 0.15f, c.y - t, 2 * t, 2 * t}, {1, 1, 1, 0.9f}, 5, 0, -kPi / 2);
    Label("Video", true, ::Text::Align::Center, {0, h * 0.74f, w, 8 * unit}, 7 * unit,
          {1, 1, 1, 0.9f});
    // Rounded up, so 2.1 seconds left reads 3 and 0 does not appear while time remains.
    Label(std::to_string(int(std::ceil(left))), true, ::Text::Align::Center,
          {0, h * 0.30f, w, 10 * unit}, 9 * unit, {1, 0.85f, 0.4f, 1});
    Label("The reward comes when it ends", false, ::Text::Align::Center,
          {0, h * 0.22f, w, 6 * unit}, std::max(4 * unit, 12.0f), {0.8f, 0.82f, 0.9f, 1});
    // The minimum keeps the division below defined for a video of no length.
    float total = std::max(ads->videoSecondsTotal(), 0.01f);
    Rect bar{w * 0.1f, h * 0.12f, w * 0.8f, 1.6f * unit};
    Shape(bar, {1, 1, 1, 0.18f}, 0, bar.height / 2);
    // Filled by the share already played: with 3 of 10 seconds left it is 70% full.
    Shape({bar.x, bar.y, bar.width * Mathf::Clamp01(1 - left / total), bar.height},
          {1, 0.78f, 0.3f, 1}, 0, bar.height / 2);
}

// Sends what BuildUi gathered: new atlas rows first, then the vertices in one upload, then one
// draw per batch.
void RenderSystem::Impl::DrawUi(int width, int height) {
    if (ui.empty()) return;
    if (font.dirty()) {
        gl.Texture(atlasTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Sends just the rows that changed, at full width. Starting from row 100, the data begins
        // 102400 bytes into the atlas.
        const int from = font.dirtyFrom(), rows = font.dirtyTo() - from;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, from, FontAtlas::kAtlasSize, rows, GL_RED,
                        GL_UNSIGNED_BYTE, &font.pixels()[size_t(from) * FontAtlas::kAtlasSize]);
        stats.stateChanges += 1;
        font.MarkUploaded();
    }
    // The UI takes no part in the depth test: what covers what is decided by the order of drawing.
    gl.Switch(GL_DEPTH_TEST, false);
    gl.Switch(GL_CULL_FACE, false);
    gl.Switch(GL_BLEND, true);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The shader's sampler reads unit 0, so textures have to be bound there.
    glActiveTexture(GL_TEXTURE0);
    stats.stateChanges += 2;
    GroupUiQuads(uiTextures, uiBounds, uiBatches);
    const std::vector<UiVertex>* drawn = &ui;
    // Draws read consecutive vertices, so with several batches the quads are copied out batch by
    // batch. With one batch `ui` is drawn as it stands.
    if (uiBatches.size() > 1) {
        uiDrawn.clear();
        for (const UiBatch& batch : uiBatches)
            for (uint32_t q : batch.quads)
                uiDrawn.insert(uiDrawn.end(), ui.begin() + q * 6, ui.begin() + q * 6 + 6);
        drawn = &uiDrawn;
    }
    gl.VertexArray(uiVao);
    gl.ArrayBuffer(uiVbo);
    gl.Upload(GLsizeiptr(drawn->size() * sizeof(UiVertex)), drawn->data());
    gl.Program(uiProgram);
    const Mat4 ortho = Mat4::Ortho(0, float(width), 0, float(height));
    glUniformMatrix4fv(uiProj, 1, GL_FALSE, ortho.m.data());
    stats.stateChanges += 1;
    // Moves along by each batch's size, which works because the vertices were copied in the same
    // batch order.
    GLint first = 0;
    for (const UiBatch& batch : uiBatches) {
        gl.Texture(batch.texture);
        const GLsizei count = GLsizei(batch.quads.size() * 6);
        glDrawArrays(GL_TRIANGLES, first, count);
        first += count;
        ++stats.drawCalls;
    }
    stats.vertices += (long long)ui.size();
    // Leaves no vertex array bound, so buffer calls made elsewhere cannot change this one.
    gl.VertexArray(0);
}

RenderSystem::RenderSystem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Stands here because Impl must be complete where its unique_ptr is destroyed.
RenderSystem::~RenderSystem() = default;

// Needs a current GL context, since Init compiles shaders and makes buffers. On failure it returns
// null with the reason in `error`, and what was made so far is freed with `impl`. The window is
// kept by address.
std::unique_ptr<RenderSystem> RenderSystem::Create(Window& window, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->window = &window;
    if (!impl->Init(error)) return nullptr;
    return std::unique_ptr<RenderSystem>(new RenderSystem(std::move(impl)));
}

// A reference to the live counters, which the next Render resets; copy them to compare frames.
const RenderStats& RenderSystem::stats() const {
    return impl_->stats;
}

// One frame: the world first, since it clears the screen and sets the matrices, then the UI on
// top.
void RenderSystem::Render() {
    Impl& m = *impl_;
    Engine* engine = Engine::Current();
    if (!engine) return;
    int w = m.window->width(), h = m.window->height();
    // A window with no area is skipped before the reset below, so the last drawn frame's counters
    // remain.
    if (w <= 0 || h <= 0) return;
    using Clock = std::chrono::steady_clock;
    m.stats = {};
    // Other code may have changed GL's state since the last frame, so nothing remembered from it
    // is relied on.
    m.gl.Forget();
    glViewport(0, 0, w, h);
    auto t0 = Clock::now();
    if (!drawWorld) return;
    m.DrawWorld(w, h);
    // GL queues work and returns early. Waiting here makes the times cover the drawing itself
    // rather than just the handing over; it slows the frame, so it is done on request.
    if (measurePasses) glFinish();
    auto t1 = Clock::now();
    if (drawUi) {
        m.BuildUi(*engine, m.window->pointer(), w, h);
        m.DrawUi(w, h);
    }
    if (measurePasses) glFinish();
    auto t2 = Clock::now();
    m.stats.worldMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    m.stats.uiMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
}

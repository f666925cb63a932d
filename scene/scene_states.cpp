// The scene driver's state services: the render-state cache's setters, the scene and sky
// projections, and the transforms of scene/scene_transforms.h.
#include "core/device_objects.h"
#include "core/pass_states.h"
#include "core/scene_objects.h"
#include "planet/camera.h"
#include "scene/scene_transforms.h"
#include "scene/show.h"

namespace {

// The view height at a given depth grows with tan(angle / 2), so this covers about 1.75 times what
// the scene's 45 degrees does (0.727 against 0.414).
constexpr float kSkyFieldOfView = 1.2566370964050293f;  // 72 degrees
constexpr float kNearPlane = 0.009999999776482582f;
constexpr float kFarPlane = 300.0f;

// Where the matrices are built before they go to the device.
Matrix worldMatrix;
Matrix viewMatrix;
Matrix projectionMatrix;

// Reads the matrix in place, so Matrix must keep D3DMATRIX's layout of sixteen floats.
// SetTransform copies what it is given, which lets the file's matrices be overwritten for the next
// call.
const D3DMATRIX* AsDevice(const Matrix& m) {
    return reinterpret_cast<const D3DMATRIX*>(&m);
}

// The height must not be 0; both projections replace it first. The quotient is taken in double and
// rounded once: 1920 x 1080 gives 1.7777778.
float AspectOf(uint16_t width, uint16_t height) {
    return static_cast<float>(static_cast<double>(width) / height);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transforms

void SetWorldIdentity() {
    worldMatrix = MatrixRotationY(0.0f);
    device->SetTransform(D3DTS_WORLD, AsDevice(worldMatrix));
}

void SetWorldFromStack() {
    // Goes straight from the stack to the device; worldMatrix keeps whatever SetWorldIdentity last
    // put there.
    device->SetTransform(D3DTS_WORLD, AsDevice(matrixStack->Top()));
}

void SetView(const Vector3& eye, const Vector3& at, const Vector3& up) {
    viewMatrix = MatrixLookAtLH(eye, at, up);
    device->SetTransform(D3DTS_VIEW, AsDevice(viewMatrix));
}

void SetScreenView() {
    SetView({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
}

void SetPerspective(float fieldOfView, float aspect) {
    projectionMatrix = MatrixPerspectiveFovLH(fieldOfView, aspect, kNearPlane, kFarPlane);
    device->SetTransform(D3DTS_PROJECTION, AsDevice(projectionMatrix));
}

void ForgetStageZeroColour(Show& show) {
    for (uint32_t type : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2})
        *show.stateCache.StageEntry(0, type) = kForcedState;
}

// ---------------------------------------------------------------------------------------------
// The render-state cache

void SetRenderStateCached(Show& show, uint32_t state, uint32_t value) {
    SetRenderStateThrough(&show.stateCache, state, value);
}

void SetSamplerStateCached(Show& show, uint32_t stage, uint32_t type, uint32_t value) {
    SetSamplerStateThrough(&show.stateCache, stage, type, value);
}

void SetTextureStageStateCached(Show& show, uint32_t stage, uint32_t type, uint32_t value) {
    SetStageStateThrough(&show.stateCache, stage, type, value);
}

void ApplyShowStates(Show& show, PassStates pass) {
    ApplyPassStates(&show.stateCache, pass);
}

// ---------------------------------------------------------------------------------------------
// Projections

void SetSceneProjection(Show& show, uint16_t sceneWidthIn, uint16_t sceneHeightIn) {
    // Returns before anything is stored, so the show's size and the camera's aspect stay as they
    // were.
    if (device == nullptr)
        return;
    SetWorldIdentity();
    // Keeps the division defined: 640 x 0 becomes 640 x 1 with aspect 640, and the show stores the
    // 1 as well.
    const uint16_t h = sceneHeightIn == 0 ? 1 : sceneHeightIn;
    show.sceneWidth = sceneWidthIn;
    show.sceneHeight = h;
    const float aspect = AspectOf(sceneWidthIn, h);
    // The camera gets the same aspect before the projection reaches the device.
    if (camera != nullptr) {
        camera->aspect = aspect;
        camera->dirty = true;
    }
    SetPerspective(kSceneFieldOfView, aspect);
}

// Overwrites the same device projection as SetSceneProjection but leaves the show's size and the
// camera's aspect alone. Scene geometry drawn after the sky therefore needs SetSceneProjection
// called again.
void SetSkyProjection(uint16_t sceneWidthIn, uint16_t sceneHeightIn) {
    if (device == nullptr)
        return;
    SetWorldIdentity();
    const uint16_t h = sceneHeightIn == 0 ? 1 : sceneHeightIn;
    SetPerspective(kSkyFieldOfView, AspectOf(sceneWidthIn, h));
}

/*
 * Walks an imported scene and overwrites unusable numbers in place, so code that draws it later
 * can multiply them without overflow or not-a-number results. sanitize() visits meshes, materials,
 * animation channels and then the node tree, and hands one Changes object by reference through the
 * helpers, which add to its two counters. Plain numbers end in sanitizeValue(), while matrices and
 * rotations have helpers of their own because their parts only make sense together. Null arrays
 * and null entries are skipped, so a partly filled scene is accepted.
 */
#include "graphics/model/SceneSanitizer.h"

#include <assimp/scene.h>

#include <cmath>
#include <vector>

namespace {

using SceneSanitizer::Changes;
using SceneSanitizer::LARGEST;

// The finite test has to come first: not-a-number compares false with LARGEST and would slip
// through, and infinity would be clamped instead of replaced. With LARGEST at 1e9, -3e12 becomes
// -1e9 and counts as clamped, while exactly 1e9 stays as it is. Real is float or double, so double
// material values take the same path.
template <typename Real>
void sanitizeValue(Real& value, Real replacement, Changes& changes) {
    if (!std::isfinite(value)) {
        value = replacement;
        changes.replaced++;
    } else if (std::fabs(value) > LARGEST) {
        value = value > 0 ? LARGEST : -LARGEST;
        changes.clamped++;
    }
}

void sanitizeVectors(aiVector3D* vectors, unsigned count, float replacement, Changes& changes) {
    // The null test sits in the loop condition because a mesh may lack normals, tangents or a
    // texture channel while its vertex count is still set.
    for (unsigned i = 0; vectors != nullptr && i < count; i++) {
        sanitizeValue(vectors[i].x, replacement, changes);
        sanitizeValue(vectors[i].y, replacement, changes);
        sanitizeValue(vectors[i].z, replacement, changes);
    }
}

void sanitizeMesh(aiMesh& mesh, Changes& changes) {
    sanitizeVectors(mesh.mVertices, mesh.mNumVertices, 0.0f, changes);
    sanitizeVectors(mesh.mNormals, mesh.mNumVertices, 0.0f, changes);
    sanitizeVectors(mesh.mTangents, mesh.mNumVertices, 0.0f, changes);
    sanitizeVectors(mesh.mBitangents, mesh.mNumVertices, 0.0f, changes);
    for (unsigned channel = 0; channel < AI_MAX_NUMBER_OF_TEXTURECOORDS; channel++) {
        sanitizeVectors(mesh.mTextureCoords[channel], mesh.mNumVertices, 0.0f, changes);
    }
    for (unsigned channel = 0; channel < AI_MAX_NUMBER_OF_COLOR_SETS; channel++) {
        for (unsigned i = 0; mesh.mColors[channel] != nullptr && i < mesh.mNumVertices; i++) {
            aiColor4D& color = mesh.mColors[channel][i];
            for (float* component : {&color.r, &color.g, &color.b, &color.a}) {
                sanitizeValue(*component, 0.0f, changes);
            }
        }
    }
}

// Two passes, so that the matrix is judged as a whole before any entry changes. Zeroing a single
// bad entry could flatten an axis or shear the node, so one bad entry resets the matrix to the
// identity and counts once, however many others are bad.
void sanitizeTransform(aiMatrix4x4& matrix, Changes& changes) {
    float* entries = &matrix.a1;
    for (int i = 0; i < 16; i++) {
        if (!std::isfinite(entries[i])) {
            changes.replaced++;
            matrix = aiMatrix4x4();
            return;
        }
    }
    // Every entry is finite here, so this pass can only clamp; the replacement 0 is never used.
    for (int i = 0; i < 16; i++) {
        sanitizeValue(entries[i], 0.0f, changes);
    }
}

// Counts at most one change per rotation. Clamping the parts singly would alter the turn: w = 3e9
// and x = 4e9 would both become 1e9, whereas dividing by the length 5e9 gives 0.6 and 0.8, the
// same turn. The squares are summed in double because a float part near 1e38 squares to 1e76.
// Parts within LARGEST are left alone, even when the quaternion is not of unit length.
void sanitizeRotation(aiQuaternion& rotation, Changes& changes) {
    float components[] = {rotation.w, rotation.x, rotation.y, rotation.z};
    bool large = false;
    for (float component : components) {
        if (!std::isfinite(component)) {
            rotation = aiQuaternion();
            changes.replaced++;
            return;
        }
        large = large || std::fabs(component) > LARGEST;
    }
    if (large) {
        // Interpolating it would square each part, past what a float holds.
        double length = std::sqrt(double{rotation.w} * rotation.w + double{rotation.x} * rotation.x + double{rotation.y} * rotation.y +
                                  double{rotation.z} * rotation.z);
        rotation = aiQuaternion(static_cast<float>(rotation.w / length), static_cast<float>(rotation.x / length),
                                static_cast<float>(rotation.y / length), static_cast<float>(rotation.z / length));
        changes.clamped++;
    }
}

void sanitizeChannel(aiNodeAnim& channel, Changes& changes) {
    // A key holds its time next to its value, so the values are not one continuous array and go in
    // one at a time. Key times are not touched.
    for (unsigned k = 0; channel.mPositionKeys != nullptr && k < channel.mNumPositionKeys; k++) {
        sanitizeVectors(&channel.mPositionKeys[k].mValue, 1, 0.0f, changes);
    }
    // A bad scale becomes 1, since 0 would collapse the node along that axis.
    for (unsigned k = 0; channel.mScalingKeys != nullptr && k < channel.mNumScalingKeys; k++) {
        sanitizeVectors(&channel.mScalingKeys[k].mValue, 1, 1.0f, changes);
    }
    for (unsigned k = 0; channel.mRotationKeys != nullptr && k < channel.mNumRotationKeys; k++) {
        sanitizeRotation(channel.mRotationKeys[k].mValue, changes);
    }
}

// Colours, shininess and the other numbers of a material, whatever their key.
void sanitizeMaterial(aiMaterial& material, Changes& changes) {
    for (unsigned p = 0; material.mProperties != nullptr && p < material.mNumProperties; p++) {
        aiMaterialProperty* property = material.mProperties[p];
        if (property == nullptr || property->mData == nullptr) {
            continue;
        }
        if (property->mType == aiPTI_Float) {
            auto* values = reinterpret_cast<float*>(property->mData);
            // mDataLength counts bytes: 12 bytes are three floats, and a remainder shorter than
            // one float is not read. Properties of other types, such as strings and integers, are
            // passed over.
            for (unsigned i = 0; i < property->mDataLength / sizeof(float); i++) {
                sanitizeValue(values[i], 0.0f, changes);
            }
        } else if (property->mType == aiPTI_Double) {
            auto* values = reinterpret_cast<double*>(property->mData);
            for (unsigned i = 0; i < property->mDataLength / sizeof(double); i++) {
                sanitizeValue(values[i], 0.0, changes);
            }
        }
    }
}

}  // namespace

Changes SceneSanitizer::sanitize(aiScene& scene) {
    Changes changes;
    for (unsigned m = 0; scene.mMeshes != nullptr && m < scene.mNumMeshes; m++) {
        if (scene.mMeshes[m] != nullptr) {
            sanitizeMesh(*scene.mMeshes[m], changes);
        }
    }
    for (unsigned m = 0; scene.mMaterials != nullptr && m < scene.mNumMaterials; m++) {
        if (scene.mMaterials[m] != nullptr) {
            sanitizeMaterial(*scene.mMaterials[m], changes);
        }
    }
    for (unsigned a = 0; scene.mAnimations != nullptr && a < scene.mNumAnimations; a++) {
        const aiAnimation* animation = scene.mAnimations[a];
        for (unsigned c = 0; animation != nullptr && animation->mChannels != nullptr && c < animation->mNumChannels; c++) {
            if (animation->mChannels[c] != nullptr) {
                sanitizeChannel(*animation->mChannels[c], changes);
            }
        }
    }
    // The tree is as deep as the import helper lets one be; walked without recursion anyway.
    std::vector<aiNode*> open;
    if (scene.mRootNode != nullptr) {
        open.push_back(scene.mRootNode);
    }
    // The order of the visit does not matter, since a node's matrix is corrected without looking
    // at its parent's. Null children never enter the stack, so node needs no test.
    while (!open.empty()) {
        aiNode* node = open.back();
        open.pop_back();
        sanitizeTransform(node->mTransformation, changes);
        for (unsigned c = 0; node->mChildren != nullptr && c < node->mNumChildren; c++) {
            if (node->mChildren[c] != nullptr) {
                open.push_back(node->mChildren[c]);
            }
        }
    }
    return changes;
}

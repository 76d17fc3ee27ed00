/*
 * Shows one texture in an ImGui window and remembers where it landed, so that the caller can
 * relate the mouse to the picture. Either constructor takes the texture, its OpenGL id and its
 * size once and gives the window a starting place. Draw then opens the window and hands over to
 * drawContents, which fits the picture, queues it and stores its rectangle and hover state for the
 * getters. The size member works both ways: it is what the window asks for, and afterwards what
 * the window really got.
 */
#include "editor/TextureScreenWidget.h"

#include "editor/EditorLayout.h"
#include "editor/EditorStyle.h"
#include "graphics/Fbo.h"
#include "graphics/Image.h"
#include "graphics/TextureOpenGl.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdint>

namespace {

// Runs when the renderer reaches this entry of the draw list, not when it is queued.
void disableBlending(const ImDrawList*, const ImDrawCmd*) {
    glDisable(GL_BLEND);
}

// Gives 0 for a null texture or one that is not an OpenGL texture; drawContents takes 0 as nothing
// to show.
unsigned textureName(Texture* texture) {
    auto* openGl = dynamic_cast<TextureOpenGl*>(texture);
    return openGl != nullptr ? openGl->getId() : 0;
}

}  // namespace

// Only frame buffers are marked opaque; an image keeps its alpha and is blended over the window's
// background.
TextureScreenWidget::TextureScreenWidget(Fbo& fbo)
    : texture(fbo.getColorTexture()), textureId(textureName(fbo.getColorTexture())), width(static_cast<int>(fbo.getWidth())), height(static_cast<int>(fbo.getHeight())),
      opaque(true) {
    placeAtHalfWindow();
}

TextureScreenWidget::TextureScreenWidget(Image& image)
    : texture(image.getTexture()), textureId(textureName(image.getTexture())), width(image.getWidth()), height(image.getHeight()) {
    placeAtHalfWindow();
}

void TextureScreenWidget::placeAtHalfWindow() {
    // Reads ImGui's display size, so a widget can only be made once the ImGui context exists.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Below the menu bar, never over it.
    position = ImVec2(40.0f, 60.0f);
    size = ImVec2(display.x / 2.0f, display.y / 2.0f);
}

void TextureScreenWidget::Draw(const std::string& title, bool* open) {
    // FirstUseEver gives way to a place ImGui already remembers for this title, while Always
    // overrides it every frame.
    ImGui::SetNextWindowPos(position, tiled ? ImGuiCond_Always : ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, tiled ? ImGuiCond_Always : ImGuiCond_FirstUseEver);
    ImGuiWindowFlags flags = tiled ? ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse : 0;
    if (!ImGui::Begin(title.c_str(), open, flags)) {
        // ImGui wants End after every Begin, even one that returned false for a collapsed window.
        ImGui::End();
        return;
    }
    drawContents();
    ImGui::End();
}

void TextureScreenWidget::drawContents() {
    EditorStyle style;
    // An untiled window may have been resized by the user, so the picture is fitted to the size
    // read back here.
    size = ImGui::GetWindowSize();
    EditorSize picture = EditorLayout::fitTexture(static_cast<float>(width), static_cast<float>(height), size.x, size.y);
    // A texture without a size (not generated yet, a failed image) shows nothing instead.
    if (textureId != 0 && picture.width > 0.0f && picture.height > 0.0f) {
        texture->updateMipmaps();
        // A frame buffer's alpha is what blended drawing left in it, not a transparency: it is
        // shown copied, as the window and the export show the canvas.
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        if (opaque) {
            drawList->AddCallback(disableBlending, nullptr);
        }
        // OpenGL textures start at the bottom row.
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(textureId)), ImVec2(picture.width, picture.height),
                     ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
        // These three ask about the last item submitted, so they must follow the Image call before
        // any other item.
        pictureMin = ImGui::GetItemRectMin();
        pictureMax = ImGui::GetItemRectMax();
        pictureHovered = ImGui::IsItemHovered();
        if (opaque) {
            // Makes the renderer set up its own state again; without it everything drawn later,
            // the translucent grid included, would go unblended too.
            drawList->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        }
    }
    if (grid && gridSpacingX > 0 && gridSpacingY > 0) {
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const ImU32 colour = ImGui::GetColorU32(ImVec4(1.0f, 1.0f, 1.0f, 0.8f));
        const ImVec2 origin = ImGui::GetWindowPos();
        // The spacing check above keeps these divisions from zero. Whole steps only: a width of
        // 1280 at spacing 50 gives 25 lines, at 0 to 1200.
        for (int i = 0; i < width / gridSpacingX; i++) {
            float x = origin.x + static_cast<float>(gridSpacingX * i);
            drawList->AddLine(ImVec2(x, origin.y + static_cast<float>(height)), ImVec2(x, origin.y), colour, 1.0f);
        }
        for (int j = 0; j < height / gridSpacingY; j++) {
            float y = origin.y + static_cast<float>(gridSpacingY * j);
            drawList->AddLine(ImVec2(origin.x + static_cast<float>(width), y), ImVec2(origin.x, y), colour, 1.0f);
        }
    }
}

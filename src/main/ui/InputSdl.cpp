#include "ui/InputSdl.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/ShadertoyKeyboard.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

namespace {

bool isCtrlKey(SDL_Keycode key) {
    return key == SDLK_LCTRL || key == SDLK_RCTRL;
}

// The editor GUI sees every event once its SDL binding is up; before that (start-up, or a
// build without the editor) there is nothing to hand them to.
void forwardToGui(const SDL_Event& event) {
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().BackendPlatformUserData != nullptr) {
        ImGui_ImplSDL2_ProcessEvent(&event);
    }
}

// Escape in the editor's open menu, dialog or text field closes that, not the tool.
bool closeEditorPopup() {
    if (!Settings::gui.editor || ImGui::GetCurrentContext() == nullptr) {
        return false;
    }
    ImGuiContext& context = *ImGui::GetCurrentContext();
    if (!context.OpenPopupStack.empty()) {
        ImGui::ClosePopupToLevel(context.OpenPopupStack.Size - 1, true);
        return true;
    }
    if (ImGui::GetIO().WantTextInput) {
        ImGui::ClearActiveID();
        return true;
    }
    return false;
}

// The JavaScript key code Shadertoy's keyboard texture is indexed by; -1 for keys it has none for.
int javaScriptKeyCode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if ((key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE || key == SDLK_RETURN || key == SDLK_ESCAPE ||
        key == SDLK_BACKSPACE || key == SDLK_TAB) {
        return static_cast<int>(key);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return 112 + (key - SDLK_F1);
    }
    switch (key) {
    case SDLK_LEFT:
        return 37;
    case SDLK_UP:
        return 38;
    case SDLK_RIGHT:
        return 39;
    case SDLK_DOWN:
        return 40;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 17;
    case SDLK_LALT:
    case SDLK_RALT:
        return 18;
    case SDLK_PAGEUP:
        return 33;
    case SDLK_PAGEDOWN:
        return 34;
    case SDLK_END:
        return 35;
    case SDLK_HOME:
        return 36;
    case SDLK_INSERT:
        return 45;
    case SDLK_DELETE:
        return 46;
    default:
        return -1;
    }
}

}  // namespace

InputSdl::InputSdl() : event(std::make_unique<SDL_Event>()) {
    SDL_zerop(event.get());
}

void InputSdl::pollEvents() {
    mouse.clicked = false;
    while (SDL_PollEvent(event.get()) != 0) {
        if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE && closeEditorPopup()) {
            continue;
        }
        if (event->type == SDL_QUIT || (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE)) {
            userExit = true;
            LOG_DEBUG("User requested exit");
        }
        processEvent(*event);
        // SDL hands the dropped path over to us; without this every drop would leak it.
        if (event->type == SDL_DROPFILE || event->type == SDL_DROPTEXT) {
            SDL_free(event->drop.file);
            event->drop.file = nullptr;
        }
    }
}

bool InputSdl::quitRequestedWhileBusy() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    // Off the main thread, but only while a script has held it for a while and so uses no SDL:
    // nobody else moves the window system's events into SDL's queue then. The events stay
    // queued for the main thread.
    SDL_PumpEvents();
    SDL_Event events[64];
    int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_KEYDOWN);
    for (int i = 0; i < count; i++) {
        const SDL_Event& queued = events[i];
        if (queued.type == SDL_QUIT || (queued.type == SDL_KEYDOWN && queued.key.keysym.sym == SDLK_ESCAPE) ||
            (queued.type == SDL_WINDOWEVENT && queued.window.event == SDL_WINDOWEVENT_CLOSE)) {
            return true;
        }
    }
    return false;
}

void InputSdl::processEvent(const SDL_Event& current) {
    forwardToGui(current);

    // Any change of size (the user's, the desktop's, a mode switch) refits the canvas, playing
    // or in tool mode: a window drawn at its old size shows the picture cut off in a corner.
    if (current.type == SDL_WINDOWEVENT &&
        (current.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || current.window.event == SDL_WINDOWEVENT_RESIZED)) {
        resizeWindow();
    } else if (Settings::gui.tool && current.type == SDL_DROPFILE && current.drop.file != nullptr) {
        LOG_INFO("File dropped: '%s'", current.drop.file);
    }

    followMouse(current);

    if (current.type == SDL_KEYDOWN || current.type == SDL_KEYUP) {
        int code = javaScriptKeyCode(current.key.keysym.sym);
        if (code >= 0 && current.type == SDL_KEYDOWN) {
            ShadertoyKeyboard::getInstance().press(static_cast<unsigned>(code));
        } else if (code >= 0) {
            ShadertoyKeyboard::getInstance().release(static_cast<unsigned>(code));
        }
    }
    if (current.type == SDL_KEYDOWN && current.key.repeat == 0) {
        // Key repeats are ignored, so a held chord acts once.
        SDL_Keycode key = current.key.keysym.sym;
        if (isCtrlKey(key)) {
            ctrlDown = true;
        }
        if (ctrlDown && Settings::gui.tool) {
            actOnKey(key);
        }
    } else if (current.type == SDL_KEYUP && isCtrlKey(current.key.keysym.sym)) {
        ctrlDown = false;
    }
}

void InputSdl::followMouse(const SDL_Event& current) {
    if (current.type == SDL_MOUSEMOTION) {
        mouse.pointerX = static_cast<float>(current.motion.x);
        mouse.pointerY = static_cast<float>(current.motion.y);
        mouse.pointerSeen = true;
    } else if (current.type == SDL_MOUSEBUTTONDOWN || current.type == SDL_MOUSEBUTTONUP) {
        mouse.pointerX = static_cast<float>(current.button.x);
        mouse.pointerY = static_cast<float>(current.button.y);
        mouse.pointerSeen = true;
    }
    if (current.type == SDL_MOUSEBUTTONDOWN && current.button.button == SDL_BUTTON_LEFT) {
        mouse.pressed = true;
        mouse.clicked = true;
        mouse.everClicked = true;
        mouse.x = mouse.clickX = static_cast<float>(current.button.x);
        mouse.y = mouse.clickY = static_cast<float>(current.button.y);
    } else if (current.type == SDL_MOUSEBUTTONUP && current.button.button == SDL_BUTTON_LEFT) {
        mouse.pressed = false;
    } else if (current.type == SDL_MOUSEMOTION && mouse.pressed) {
        mouse.x = static_cast<float>(current.motion.x);
        mouse.y = static_cast<float>(current.motion.y);
    }
}

void InputSdl::actOnKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_HOME:
        rewindToStart();
        break;
    case SDLK_END:
        rewindToEnd();
        break;
    case SDLK_1:
        rewind(-1.0);
        break;
    case SDLK_2:
        rewind(1.0);
        break;
    case SDLK_PAGEDOWN:
        rewind(-10.0);
        break;
    case SDLK_PAGEUP:
        rewind(10.0);
        break;
    case SDLK_3:
        togglePause();
        break;
    case SDLK_5:
        refresh();
        break;
    case SDLK_e:
        toggleEditor();
        break;
    case SDLK_f:
        toggleFullscreen();
        break;
    case SDLK_p:
        takeScreenshot();
        break;
    case SDLK_TAB:
        toggleScreenLog();
        break;
    case SDLK_i:
        setLoopIn();
        break;
    case SDLK_o:
        setLoopOut();
        break;
    case SDLK_l:
        toggleLoop();
        break;
    default:
        break;
    }
}

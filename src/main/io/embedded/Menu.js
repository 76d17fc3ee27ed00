/*
 * Menu.js - the start menu (shown when "showMenu" is set in settings.json).
 *
 * The engine evaluates "var menu = new Menu();" once and "menu.render();" for every menu frame,
 * inside a Dear ImGui frame. It shows the demo's title, its length and its keys. "Start" (or Enter) stores the choices in the settings and starts
 * the demo in the chosen display mode; "Exit" (or Escape, or closing the window) quits.
 */

var Menu = function () {
    this.input = new Input();
    this.mute = {v: Settings.audio.mute === true};
    this.fullscreen = {v: Settings.window.fullscreen === true};
    this.displayModes = getDisplayModes();

    // Dear ImGui's combo box takes its entries as one string, each entry ended by a NUL and the
    // list by one more.
    var items = "";
    var selected = 0;
    var canvasWidth = Settings.demo.graphics.canvasWidth;
    var canvasHeight = Settings.demo.graphics.canvasHeight;
    for (var i = 0; i < this.displayModes.length; i++) {
        var mode = this.displayModes[i];
        items += mode.width + "x" + mode.height + "\0";
        if (mode.width === canvasWidth && mode.height === canvasHeight) {
            selected = i;
        }
    }
    this.displayModeItems = items + "\0";
    this.displayMode = {v: selected};
    this.windowOpen = {v: true};

    this.title = typeof Settings.demo.title === "string" && Settings.demo.title !== "" ? Settings.demo.title : "Demo";
    var length = Settings.demo.length;
    var about = "";
    if (typeof length === "number" && length > 0 && isFinite(length)) {
        var seconds = Math.round(length);
        about = Math.floor(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + (seconds % 60) + " - ";
    }
    this.about = about + "Enter starts, Escape quits (also while it plays)";
};

Menu.prototype.render = function () {
    ImGui.SetNextWindowPos({x: 0, y: 0}, ImGui.SetCond.Always);
    ImGui.SetNextWindowSize({x: menuGetWidth(), y: menuGetHeight()}, ImGui.SetCond.Always);
    ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, 0.0);
    ImGui.Begin("Menu", this.windowOpen, ImGui.WindowFlags.NoTitleBar | ImGui.WindowFlags.NoResize |
        ImGui.WindowFlags.NoMove | ImGui.WindowFlags.NoCollapse | ImGui.WindowFlags.NoSavedSettings);
    // What is about to run, and how to leave it.
    ImGui.SetWindowFontScale(4.0);
    ImGui.Text(this.title);
    ImGui.SetWindowFontScale(2.0);
    ImGui.Text(this.about);
    ImGui.Separator();
    ImGui.SetWindowFontScale(3.0);

    ImGui.Combo("##displayMode", this.displayMode, this.displayModeItems);
    ImGui.Checkbox("fullscreen", this.fullscreen);
    ImGui.SameLine();
    ImGui.Checkbox("mute", this.mute);
    var start = ImGui.Button("Start");
    ImGui.SameLine();
    var exit = ImGui.Button("Exit");
    if (ImGui.IsKeyPressed(ImGui.GetKeyIndex(ImGui.Key.Enter), false)) {
        start = true;
    }

    ImGui.End();
    ImGui.PopStyleVar();
    ImGui.Render();

    if (start) {
        this.start();
    } else if (exit) {
        // The menu quits unless Start said otherwise.
        this.input.setUserExit(true);
    }
};

Menu.prototype.start = function () {
    Settings.audio.mute = this.mute.v === true;
    Settings.window.fullscreen = this.fullscreen.v === true;
    settingsLoadSettingsFromString(JSON.stringify(Settings));
    settingsDemoLoadDemoSettingsFromString(JSON.stringify(Settings.demo));
    var mode = this.displayModes[this.displayMode.v];
    if (mode !== undefined) {
        settingsWindowSetWindowDimensions(mode.width, mode.height);
    }
    menuSetQuit(false);
    this.input.setUserExit(true);
};

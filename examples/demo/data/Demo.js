// The bundled example demo, and a tutorial for demo authors.
//
// The engine defines an empty class `Demo` before this file runs. The framework then creates
// one Demo, calls its init() to learn what is shown when, loads everything it names and draws
// it every frame at the demo's time. init() only declares: plain objects ("animation
// definitions") added with addAnimation.
//
// Times are seconds. The song (script.json) is 64 s at 120 BPM: a beat is 0.5 s, a bar 2 s, a
// four-bar phrase 8 s, and every scene change below falls on a bar. The canvas is 1920 x 1080,
// origin bottom-left, y up; colours are 0...255 with `a` the opacity.
//
//   0 s  the title over a night sky (a Shadertoy-style shader), letters landing on the beats
//  14 s  a torus knot on a stage: a spot light with a shadow, a cyan rim light, a camera
//        flown by GNU Rocket tracks
//  34 s  a neon tunnel (Shadertoy-style), a video on a glass screen, greetings
//  48 s  back on the stage, the credits
//  60 s  thanks, fade to black
// Every scene draws into its own frame buffer; the scene "post" mixes them (crossfades on the
// bars) and runs the result through two post-processing shaders onto the screen.

// Motion from the song: the demo time in beats, and a kick that jumps to 1 on every beat and
// dies away (sharper with a higher power). Code strings below call these every frame.
var BEAT = 0.5;
function beats() {
    return getSceneTimeFromStart() / BEAT;
}
function kick(power) {
    return Math.pow(1 - (beats() % 1), power);
}

// The camera's place on its orbit around the stage, from three GNU Rocket tracks in the sync
// folder. Run the engine with --tool=true and a GNU Rocket editor open: the editor shows the
// tracks, moves the demo with you, and changes made there show at once (save them there).
function orbit(axis) {
    if (axis === "y") {
        return Sync.getSyncValue("camHeight");
    }
    var angle = Sync.getSyncValue("camAngle") * Math.PI / 180;
    var distance = Sync.getSyncValue("camDist");
    return distance * (axis === "x" ? Math.cos(angle) : Math.sin(angle));
}

Demo.prototype.init = function() {
    // Tracks read from scripts are declared once; shaders read any track by a uniform of its name.
    Sync.addSync([{name: "camAngle", type: "rocket"}, {name: "camDist", type: "rocket"},
                  {name: "camHeight", type: "rocket"}]);

    this.initTitle();
    this.initStage();
    this.initTunnel();
    this.initPost();

    // The timeline: when each scene plays, counted in demo seconds. A scene's own times count
    // from its start here; "stage" plays twice. Lower layers draw first: "post" comes last as
    // it shows the others.
    this.loader.addSceneToTimeline([
        {scene: "title", start: 0, duration: 16, layer: 1},
        {scene: "stage", start: 14, duration: 22, layer: 1},
        {scene: "tunnel", start: 34, duration: 16, layer: 1},
        {scene: "stage", start: 48, duration: 16, layer: 1},
        {scene: "post", start: 0, duration: 64, layer: 2}
    ]);
};

// The title: a Shadertoy-style sky, the letters of ENGINE landing one per beat, a line and a
// subtitle arriving with the drums.
Demo.prototype.initTitle = function() {
    this.loader.setScene("title");
    // A Shadertoy shader needs something to draw on: the built-in white 1920 x 1080 picture.
    this.loader.addAnimation({start: 0, duration: 16, layer: 1, image: "_embedded/defaultWhite.png",
                              shader: {name: "shaders/aurora.fs"}});

    var title = "ENGINE";
    for (var i = 0; i < title.length; i++) {
        var x = 960 + (i - (title.length - 1) / 2) * 170;
        var lands = 4 + i * BEAT;     // bar 3, one letter per beat
        this.loader.addAnimation([
            // A soft glow behind each letter, added to what is under it (additive blending),
            // swelling on every beat once the drums start.
            {start: lands, end: 16, layer: 2, image: "images/glow.png", additive: true,
             position: [{x: x, y: 560}],
             scale: [{uniform2d: "{return 2.2 + (getSceneTimeFromStart() > 8 ? 0.9 * kick(3) : 0);}"}],
             color: [{r: 255, g: 90, b: 40, a: 0}, {duration: 1, a: 160}]},
            // The letter falls in large and transparent, then settles. Each later primitive moves
            // from the values so far to its own over its own duration.
            {start: lands, end: 16, layer: 3, text: {string: title[i], name: "fonts/DejaVuSansMono-Bold.ttf"},
             position: [{x: x, y: 620}, {duration: 0.3, y: 540}],
             scale: [{uniform2d: 9}, {duration: 0.3, uniform2d: 4}],
             color: [{r: 255, g: 200, b: 150, a: 0}, {duration: 0.3, a: 255}, {duration: 1.5, r: 255, g: 255, b: 255}]}
        ]);
    }
    this.loader.addAnimation([
        // A hairline grows out from the centre in the bar before the drums: the white picture
        // squeezed to two pixels high.
        {start: 6, end: 16, layer: 2, image: "_embedded/defaultWhite.png", position: [{x: 960, y: 430}],
         scale: [{x: 0, y: 0.002}, {duration: 2, x: 0.55}], color: [{a: 200}]},
        {start: 8, end: 16, layer: 3, text: {string: "a real-time demo tool", name: "fonts/DejaVuSans-ExtraLight.ttf"},
         position: [{x: 960, y: 370}, {duration: 1, y: 390}], scale: [{uniform2d: 1.5}],
         color: [{r: 160, g: 230, b: 255, a: 0}, {duration: 1, a: 255}]}
    ]);
};

// The stage: lights, a camera, and two models. 3D definitions draw in layer order like the rest:
// lights and camera first, then the models.
Demo.prototype.initStage = function() {
    this.loader.setScene("stage");
    this.loader.addAnimation([
        // Light 0: a warm spot light from above that casts shadows (the shadow map is drawn from
        // it every frame). Light 1: a cool rim light circling behind, without shadows. Lights add
        // up; switching on light 1 switches on 0...1.
        {start: 0, duration: 22, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.SPOT,
         generateShadowMap: true, position: [{x: 2.5, y: 7, z: 2}], direction: [{x: -2.5, y: -7, z: -2}],
         ambientColor: [{r: 30, g: 28, b: 45}], diffuseColor: [{r: 255, g: 225, b: 190}],
         specularColor: [{r: 255, g: 255, b: 255}]},
        {start: 0, duration: 22, layer: 1, light: {index: 1, action: "begin"}, lightType: Light.type.POINT,
         position: [{x: "{return 5 * Math.cos(beats() * Math.PI / 8);}", y: 2.5,
                     z: "{return 5 * Math.sin(beats() * Math.PI / 8);}"}],
         ambientColor: [{r: 0, g: 0, b: 0}], diffuseColor: [{r: 40, g: 160, b: 255}],
         specularColor: [{r: 120, g: 220, b: 255}]},
        // The camera follows the Rocket tracks through orbit(). With `tracks: true` it also
        // reads the tracks "stage:pos.x" ... "stage:fov", which the tool's fly camera writes
        // (Ctrl+G, then K): from a track's first key on, its value replaces the orbit's.
        {start: 0, duration: 22, layer: 1, camera: "stage", tracks: true, perspective: [{fov: 50, near: 0.1, far: 100}],
         position: [{x: "{return orbit('x');}", y: "{return orbit('y');}", z: "{return orbit('z');}"}],
         target: [{x: 0, y: 1.4, z: 0}]},

        {start: 0, duration: 22, layer: 2, object: "models/stage.obj"},
        // The knot floats, turns, and swells a little on every beat.
        {start: 0, duration: 22, layer: 3, object: "models/knot.obj",
         position: [{x: 0, y: "{return 1.5 + 0.15 * Math.sin(beats() * Math.PI / 4);}", z: 0}],
         angle: [{degreesY: 0, degreesX: 20}, {duration: 22, degreesY: 360, degreesX: 110}],
         scale: [{uniform3d: "{return 1.1 + 0.08 * kick(4);}"}]}
    ]);
};

// The tunnel: a second Shadertoy-style shader, the video on a glass screen, and greetings that
// come in one per bar.
Demo.prototype.initTunnel = function() {
    this.loader.setScene("tunnel");
    this.loader.addAnimation([
        {start: 0, duration: 16, layer: 1, image: "_embedded/defaultWhite.png", shader: {name: "shaders/tunnel.fs"}},
        // An Ogg Theora video is an image with `video`; it loops over its 8 seconds. It is drawn
        // a little transparent, then the glass frame (a picture with a transparent inside) on top.
        {start: 2, end: 16, layer: 2, image: {name: "video/life.ogv", video: {loop: true}},
         position: [{x: 1420, y: 640}], scale: [{uniform2d: 1.25}],
         color: [{a: 0}, {duration: 1, a: 215}]},
        {start: 2, end: 16, layer: 3, image: "images/frame.png",
         position: [{x: 1420, y: 640}], scale: [{x: 0, y: 1.08}, {duration: 0.5, x: 1.08}]}
    ]);
    var greetings = ["greetings to", "everyone in the front row", "shader coders at 3 a.m.",
                     "the sox manual", "and you, for watching"];
    // The greetings stand left of the tunnel's heart on a dark glass band, so the rings running
    // behind them do not cut through the letters.
    this.loader.addAnimation({start: 2, end: 14, layer: 3, image: "_embedded/defaultWhite.png",
        position: [{x: 440, y: 520}], scale: [{x: 0, y: 0.5}, {duration: 0.5, x: 0.44}],
        color: [{r: 0, g: 0, b: 12, a: 0}, {duration: 0.5, a: 120}, {start: 13, duration: 1, a: 0}]});
    for (var i = 0; i < greetings.length; i++) {
        var lands = 2 + i * 2;
        this.loader.addAnimation({start: lands, end: 14, layer: 4,
            text: {string: greetings[i], name: i === 0 ? "fonts/DejaVuSansMono-Bold.ttf" : "fonts/DejaVuSans-ExtraLight.ttf"},
            position: [{x: 300, y: 700 - i * 90}, {duration: 0.5, x: 440}],
            scale: [{uniform2d: i === 0 ? 1.2 : 1.5}],
            color: [{r: 255, g: i === 0 ? 150 : 255, b: i === 0 ? 80 : 255, a: 0}, {duration: 0.5, a: 255},
                    {start: 13, duration: 1, a: 0}]});
    }
};

// The post scene draws on the screen ({useFbo: false}). It mixes the scenes' frame buffers into
// the frame buffer "mix" with crossfades, lays the credits over them, and runs "mix" through two
// shaders: glow.fs into "post_pass_0", grade.fs from that into "post", shown last.
Demo.prototype.initPost = function() {
    this.loader.setScene("post", {useFbo: false});
    var fadeIn = function(at) {
        return [{a: 0}, {start: at, duration: 2, a: 255}];
    };
    this.loader.addAnimation([
        {start: 0, duration: 64, layer: 1, fbo: {name: "mix", action: "begin"}},
        {start: 0, duration: 16, layer: 2, image: "titleSceneFbo.color.fbo"},
        {start: 14, duration: 22, layer: 3, image: "stageSceneFbo.color.fbo", color: fadeIn(14)},
        {start: 34, duration: 16, layer: 4, image: "tunnelSceneFbo.color.fbo", color: fadeIn(34)},
        // The stage dims for the thanks at the end.
        {start: 48, duration: 16, layer: 5, image: "stageSceneFbo.color.fbo",
         color: fadeIn(48).concat([{start: 59.5, duration: 1, r: 90, g: 90, b: 110}])}
    ]);
    this.addCredits();
    this.loader.addAnimation([
        {start: 0, duration: 64, layer: 20, fbo: {name: "mix", action: "unbind"}},
        {start: 0, duration: 64, layer: 21, image: "mix.color.fbo", passToFbo: {name: "post"},
         shader: [{name: "shaders/glow.fs"}, {name: "shaders/grade.fs"}]},
        {start: 0, duration: 64, layer: 22, image: "post.color.fbo"}
    ]);
};

// The credits over the stage's second visit: a dark glass band (the white picture, black and
// half transparent) and lines sliding in one per beat; then the thanks.
Demo.prototype.addCredits = function() {
    var lines = [["ENGINE", "fonts/DejaVuSansMono-Bold.ttf", 2.2],
                 ["code: the engine team", "fonts/DejaVuSans-ExtraLight.ttf", 1.3],
                 ["music: sox, 120 BPM, 32 bars", "fonts/DejaVuSans-ExtraLight.ttf", 1.3],
                 ["models: generated in Python", "fonts/DejaVuSans-ExtraLight.ttf", 1.3],
                 ["synced with GNU Rocket", "fonts/DejaVuSans-ExtraLight.ttf", 1.3]];
    this.loader.addAnimation({start: 52, end: 60, layer: 10, image: "_embedded/defaultWhite.png",
        position: [{x: 960, y: 215}], scale: [{x: 1, y: 0}, {duration: 0.5, y: 0.34}],
        color: [{r: 0, g: 0, b: 10, a: 150}, {start: 59, duration: 1, a: 0}]});
    for (var i = 0; i < lines.length; i++) {
        var lands = 52.5 + i * BEAT;
        var y = 340 - i * 62 - (i > 0 ? 24 : 0);
        this.loader.addAnimation({start: lands, end: 60, layer: 11, text: {string: lines[i][0], name: lines[i][1]},
            position: [{x: 1100, y: y}, {duration: 0.4, x: 960}], scale: [{uniform2d: lines[i][2]}],
            color: [{r: 255, g: i === 0 ? 140 : 235, b: i === 0 ? 70 : 255, a: 0}, {duration: 0.4, a: 255},
                    {start: 59, duration: 1, a: 0}]});
    }
    this.loader.addAnimation({start: 60, end: 64, layer: 11,
        text: {string: "thank you for watching", name: "fonts/DejaVuSans-ExtraLight.ttf"},
        position: [{x: 960, y: 540}], scale: [{uniform2d: 1.6}, {duration: 4, uniform2d: 1.8}],
        color: [{a: 0}, {duration: 1, a: 255}]});
};

// The bundled example demo, and a short tutorial for demo authors.
//
// The engine defines an empty class `Demo` before this file runs. The framework then creates
// one Demo, calls its init() to learn what is shown when, prepares everything (loads the
// images and shaders, fills in the defaults) and draws it every frame at the demo's time.
// init() only declares: plain objects ("animation definitions") added with addAnimation.
//
// Times are seconds. The song (script.json: "song", "length", "beatsPerMinute") is 24 s long at
// 120 BPM: a beat is 0.5 s, a bar 2 s. The canvas is 1920 x 1080, origin bottom-left, y up.

Demo.prototype.init = function() {
    // Scene "intro". setScene() sends the animations that follow to this scene; a scene draws
    // into its own frame buffer, named "introSceneFbo", shown later by the scene "post".
    this.loader.setScene("intro");
    this.loader.addAnimation([
        // An image with no position is centred. `scale` is a list of primitives; one primitive
        // is a fixed value: the 960 x 540 gradient doubled fills the canvas.
        {start: 0, duration: 12, layer: 1, image: "gradient.png", scale: [{uniform2d: 2}]},

        // Each later primitive moves from the values reached so far to its own during its own
        // time span (by default it starts when the previous one ends). Values a primitive leaves
        // out keep the previous ones: the test pattern crosses the canvas and comes half-way back
        // while turning once.
        {start: 1, duration: 11, layer: 2, image: "pattern.png",
         position: [{x: -200, y: 220}, {duration: 4, x: 2120}, {duration: 4, x: 960}],
         angle: [{degreesZ: 0}, {duration: 8, degreesZ: 360}]},

        // The logo grows out of nothing, overshoots and settles, turning upright, fades in over a
        // bar and fades out at the end. Colours are 0...255; `a` is the opacity.
        {start: 2, duration: 10, layer: 3, image: "logo.png",
         position: [{x: 960, y: 600}],
         scale: [{uniform2d: 0.05}, {duration: 2, uniform2d: 1.1}, {duration: 1, uniform2d: 0.9}],
         angle: [{degreesZ: -90}, {duration: 3, degreesZ: 0}],
         color: [{a: 0}, {duration: 2, a: 255}, {start: 10.5, duration: 1.5, a: 0}]}
    ]);

    // Scene "plasma". A Shadertoy shader needs something to draw on: here the built-in white
    // 1920 x 1080 picture, drawn through shaders/plasma.fs, which fills the whole canvas.
    this.loader.setScene("plasma");
    this.loader.addAnimation([
        {start: 0, duration: 12, layer: 1, image: "_embedded/defaultWhite.png",
         shader: {name: "shaders/plasma.fs"}},

        // A value given as a string starting with "{" is code, run every frame: the logo
        // circles the centre once every four bars while spinning the other way.
        {start: 0, duration: 12, layer: 2, image: "logo.png",
         position: [{x: "{return 960 + 420 * Math.cos(getSceneTimeFromStart() * Math.PI / 4);}",
                     y: "{return 540 + 260 * Math.sin(getSceneTimeFromStart() * Math.PI / 4);}"}],
         scale: [{uniform2d: 0.5}],
         angle: [{degreesZ: 0}, {duration: 12, degreesZ: -720}],
         color: [{r: 255, g: 255, b: 255, a: 0}, {duration: 1, a: 255}, {start: 10.5, duration: 1.5, a: 0}]}
    ]);

    // Scene "post" draws the other scenes' pictures through two post-processing passes. It
    // needs no frame buffer of its own: it draws on the canvas.
    this.loader.setScene("post", {useFbo: false});

    // A list of shaders with `passToFbo` makes a pass chain: the first shader draws the image
    // into "post_pass_0", the second draws that into "post". Shader variables are the shader's
    // own uniforms; this code makes the wave kick on every beat (0.5 s) and calm down.
    var passes = [
        {name: "shaders/wave.fs",
         variable: [{name: "strength", value: ["{return 0.002 + 0.02 * Math.pow(1 - (getSceneTimeFromStart() % 0.5) / 0.5, 6);}"]}]},
        {name: "shaders/vignette.fs"}
    ];
    this.loader.addAnimation([
        {start: 0, duration: 12, layer: 1, image: "introSceneFbo.color.fbo", shader: passes, passToFbo: {name: "post"}},
        {start: 12, duration: 12, layer: 1, image: "plasmaSceneFbo.color.fbo", shader: passes, passToFbo: {name: "post"}},
        // The result on the canvas, rising from black at the start and sinking back at the end.
        {start: 0, duration: 24, layer: 2, image: "post.color.fbo",
         color: [{r: 0, g: 0, b: 0}, {duration: 1, r: 255, g: 255, b: 255}, {start: 22.5, duration: 1.5, r: 0, g: 0, b: 0}]}
    ]);

    // The timeline says when each scene plays. A scene's times count from its own start, so
    // "plasma" runs its 0...12 s from 12 s to 24 s of the demo. Lower layers draw first.
    this.loader.addSceneToTimeline([
        {scene: "intro", start: 0, duration: 12, layer: 1},
        {scene: "plasma", start: 12, duration: 12, layer: 1},
        {scene: "post", start: 0, duration: 24, layer: 2}
    ]);
};

// A starter demo: copy this folder and change it. Run the engine with --tool=true while you
// work: every file you save shows on screen at once, and errors name the file and line.
//
// init() declares what is drawn when, as plain objects. Times are seconds; the canvas is
// 1280 x 720 (script.json), origin bottom-left; colours are 0...255.

Demo.prototype.init = function() {
    // One scene, drawn straight on the screen (no frame buffer of its own).
    this.loader.setScene("main", {useFbo: false});
    this.loader.addAnimation([
        // A Shadertoy effect fills the canvas: each pass is a file written for Shadertoy.
        // Buffer A reads its own last frame (a trail), the image pass reads Buffer A. Paste a
        // shader's tabs into files and name them here, or import one: engine
        // --import-shadertoy=export.json --project-path=newfolder.
        {start: 0, duration: 8, layer: 1, shadertoy: {
            bufferA: {file: "shaders/trail.fs", channels: ["bufferA"]},
            image: {file: "shaders/rings.fs", channels: ["bufferA"]}
        }},

        // A picture that fades in, grows and turns; each list entry moves on from the one before.
        {start: 1, duration: 7, layer: 2, image: "picture.png",
         scale: [{uniform2d: 0.5}, {duration: 4, uniform2d: 1.0}],
         angle: [{degreesZ: -10}, {duration: 4, degreesZ: 10}],
         color: [{a: 0}, {duration: 1, a: 255}, {start: 6.5, duration: 1.5, a: 0}]}
    ]);
    this.loader.addSceneToTimeline([{scene: "main", start: 0, duration: 8, layer: 1}]);
};

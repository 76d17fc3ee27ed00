/*
 * Effect.js - runs the demo class.
 *
 * The engine defines `var Demo = function() {}` before Demo.js runs, then calls
 * Effect.init("Demo") after it, Effect.run("Demo") every frame and Effect.deinit("Demo") when
 * the demo is unloaded or reloaded. A demo therefore looks like this:
 *
 *     Demo.prototype.init = function() {
 *         this.loader.setScene("main");            // optional: scenes render into their own FBO
 *         this.loader.addAnimation({start: 0, duration: 10, image: "logo.png"});
 *     };
 *
 * Optional methods: postInit() runs after init() and must then call
 * this.loader.processAnimation() itself; run() replaces the default drawing (it usually calls
 * this.player.drawAnimation(this.loader)); deinit() replaces the default clean-up.
 */

var Effect = function () {
};

Effect.effects = [];

// Warnings already given about pushes an effect left behind, so each is logged once.
Effect.stackWarnings = {};

Effect.init = function (name) {
    // Global eval: the name is a constructor in the global scope.
    var effect = (0, eval)("new " + name);
    if (effect.loader === undefined) {
        effect.loader = new Loader();
    }
    if (effect.player === undefined) {
        effect.player = new Player();
    }
    Effect.effects[name] = effect;
    delete Effect.stackWarnings[name];

    if (typeof effect.init === "function") {
        effect.init();
    }
    if (typeof effect.postInit === "function") {
        effect.postInit();
    } else {
        effect.loader.processAnimation();
    }
};

// Draws one frame. Whatever the frame pushed onto the engine's matrix, state, frame buffer or
// shader stacks and did not pop is popped at its end, also when the frame throws, so an
// unbalanced or failing script cannot make them grow from frame to frame.
Effect.run = function (name) {
    var effect = Effect.effects[name];
    if (effect === undefined) {
        throw new Error("Effect '" + name + "' is not initialized (its script or its init failed: the first error in the log says why)");
    }

    var mark = BindStack.mark();
    var completed = false;
    try {
        if (typeof effect.run === "function") {
            effect.run();
        } else {
            effect.player.drawAnimation(effect.loader);
        }
        completed = true;
    } finally {
        var leftovers = BindStack.unwind(mark, false);
        if (completed && leftovers.length > 0) {
            var warning = "Effect '" + name + "' left pushed: " + BindStack.describe(leftovers) + "; popped them";
            if (Effect.stackWarnings[name] !== warning) {
                Effect.stackWarnings[name] = warning;
                loggerWarning(warning);
            }
        }
    }
};

Effect.deinit = function (name) {
    var effect = Effect.effects[name];
    if (effect === undefined) {
        return;
    }
    try {
        if (typeof effect.deinit === "function") {
            effect.deinit();
        } else {
            effect.loader.deinitAnimation();
        }
    } finally {
        delete Effect.effects[name];
    }
};

// `serve --seed N`: the ids and times the playground invents (each device's push subscription
// id, a notification's id, when it was queued) come out the same run to run, so the sessions of
// two runs of one flow compare line for line; without a seed they are random as before.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startPlayground, withPlayground } from "./support/playground.mjs";

// One flow: device 1 allows notifications and is sent one by its subscription id.
async function runFlow(args) {
  return withPlayground(args, async (playground) => {
    const file = async (name) => (await fetch(new URL(`devices/1/${name}`, playground.url))).text();
    const subscription = /"pushSubscription":\{"id":"([0-9a-f-]{36})"\}/.exec(await file("session.jsonl"))?.[1];
    assert.ok(subscription, await file("session.jsonl"));
    await playground.step({ do: "sdk", set: { permission: "granted", pushSubscription: { id: subscription, optedIn: true } } });
    const response = await fetch(`${playground.origin}/__pushwren/api/notifications`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        app_id: "playground-app",
        include_subscription_ids: [subscription],
        contents: { en: "Seeded" },
      }),
    });
    assert.equal(response.status, 200);
    const { id } = await response.json();
    assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    const read = await (await fetch(`${playground.origin}/__pushwren/api/notifications/${id}?app_id=playground-app`)).json();
    return { subscription, id, queuedAt: read.queued_at, steps: await file("session.jsonl"), trace: await file("session.trace") };
  });
}

test("two runs under one seed invent the same ids and record the same session; another seed, or none, differs", async () => {
  const first = await runFlow(["--seed", "7"]);
  const second = await runFlow(["--seed", "7"]);
  assert.equal(second.subscription, first.subscription);
  assert.equal(second.id, first.id);
  assert.equal(second.steps, first.steps);
  assert.equal(second.trace, first.trace);
  // Seeded time starts at 2026-01-01T00:00:00Z when serve starts, whatever the machine's clock.
  for (const run of [first, second]) {
    assert.ok(run.queuedAt >= 1_767_225_600 && run.queuedAt < 1_767_225_600 + 24 * 3600, String(run.queuedAt));
  }

  const other = await runFlow(["--seed", "8"]);
  assert.notEqual(other.subscription, first.subscription);
  assert.notEqual(other.id, first.id);
  const [plainA, plainB] = [await runFlow([]), await runFlow([])];
  assert.notEqual(plainA.subscription, plainB.subscription);
  assert.notEqual(plainA.id, plainB.id);
});

test("a seed that is not a whole number is refused with what it must be", async () => {
  for (const seed of ["-1", "seven", "1.5", "18446744073709551616"]) {
    await assert.rejects(startPlayground(["--seed", seed]), /--seed must be a whole number/, seed);
  }
});

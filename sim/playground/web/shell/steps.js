import { device } from "./device.js";

// Scenario steps applied to the tab's device: POST /__pushwren/steps?device=ID answers with the trace lines the step
// produced, or with what is wrong with it.

// `by`: "phone" for a touch on the phone, else the panel sent it; the session records which.
export async function applyStep(step, by = "panel") {
  let response;
  try {
    response = await fetch(device.stepsPath() + (by === "phone" ? `${device.id ? "&" : "?"}by=phone` : ""), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(step),
    });
  } catch (e) {
    throw new Error("The host cannot be reached: " + e.message);
  }
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(answer.error || `The host answered ${response.status}`);
  return answer.trace;
}

// The start page greets in the page itself: the desktop application offers pages no
// greeting operation, so there is nothing native to ask.
const form = document.querySelector("#greet-form");
const input = document.querySelector("#greet-input");
const message = document.querySelector("#greet-msg");

function greet(name) {
  const trimmed = name.trim();
  return trimmed === "" ? "Please enter a name." : `Hello, ${trimmed}!`;
}

form.addEventListener("submit", (event) => {
  event.preventDefault();
  // textContent, never innerHTML: the name is the user's text, not markup.
  message.textContent = greet(input.value);
});

<div class="option popup"><button type="button" id="{{OPTION_ID:h}}" onclick="{{OPTION_ACTION:h}}" {{OPTION_DISABLED:h}}>{{OPTION_TEXT}}</button></div>

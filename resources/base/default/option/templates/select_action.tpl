<div class="option select"><label for="{{OPTION_ID:h}}">{{OPTION_TEXT}}</label><select id="{{OPTION_ID:h}}" onchange="{{OPTION_ACTION:h}}" {{OPTION_DISABLED:h}}>
{{OPTION_ACTION_ITEMS}}
</select></div>
